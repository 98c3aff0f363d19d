// VXLocaleCompare: two texts in the order of the current locale's
// collation block, one level of weights after the other (docs/locale.md).
#include <string.h>

#include "charset/locale.h"

namespace {

constexpr int max_levels = 4;

// The weights of one text at one level, in text order, zeros left out.
class Weights {
public:
    Weights(const VXCollation *collation, const char *text, int level)
        : c_(collation), p_(reinterpret_cast<const unsigned char *>(text)), level_(level) {}

    // The next weight; 0 once the text has no more.
    uint16_t next() {
        for (;;) {
            while (element_ < elements_)
                if (uint16_t w = weight(element_++)) return w;
            if (*p_ == 0) return 0;
            take_unit();
        }
    }

private:
    // The unit that starts at p_: the longest sequence of the block that
    // the text goes on with, else the byte itself.
    void take_unit() {
        const VXCollationSeq *best = nullptr;
        for (const VXCollationSeq *s = c_->sequences; s->length != 0; ++s)
            if ((!best || s->length > best->length) &&
                strncmp(s->text, reinterpret_cast<const char *>(p_), s->length) == 0)
                best = s;
        if (best) {
            first_ = best->first;
            second_ = best->second;
            row_ = best->row;
            p_ += best->length;
        } else {
            const VXCollationChar &ch = c_->chars[*p_++];
            first_ = ch.first;
            second_ = ch.second;
            row_ = ch.row;
        }
        // The row holds the first element's third and fourth weights, then
        // four weights for each further element.
        const uint32_t length = c_->row_length;
        elements_ = 1 + (length > 2 ? (length - 2) / 4 : 0);
        element_ = 0;
    }

    uint16_t weight(uint32_t element) const {
        if (element == 0) {
            if (level_ == 1) return first_;
            if (level_ == 2) return second_;
            uint32_t at = static_cast<uint32_t>(level_ - 3);
            return at < c_->row_length ? row_[at] : 0;
        }
        return row_[2 + 4 * (element - 1) + static_cast<uint32_t>(level_ - 1)];
    }

    const VXCollation *c_;
    const unsigned char *p_;
    int level_;
    uint16_t first_ = 0, second_ = 0;
    const uint16_t *row_ = nullptr;
    uint32_t element_ = 0, elements_ = 0;
};

}  // namespace

int32_t VXLocaleCompare(const char *a, const char *b) {
    if (!a) a = "";
    if (!b) b = "";
    const VXLocale *locale = vx_locale_current;
    const VXCollation *c = locale ? locale->collation : nullptr;
    if (!c) {
        int r = strcmp(a, b);
        return (r > 0) - (r < 0);
    }
    const int levels = c->header_first < 1            ? 1
                       : c->header_first > max_levels ? max_levels
                                                      : c->header_first;
    for (int level = 1; level <= levels; ++level) {
        Weights x(c, a, level), y(c, b, level);
        for (;;) {
            uint16_t u = x.next(), v = y.next();
            if (u != v) return u < v ? -1 : 1;
            if (u == 0) break;
        }
    }
    return 0;
}

int32_t VXListCompareLocale(const void *key, const void *item, intptr_t) {
    return VXLocaleCompare(static_cast<const char *>(key), static_cast<const char *>(item));
}
