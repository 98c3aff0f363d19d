// A failure the test seam plans for one kind of request (heap, open, write):
// the request after `good` more that succeed fails, once.
#pragma once

#include <atomic>

class SeamPlan {
public:
    // Arms the plan with `good` (-1 disarms) and returns what was left of the
    // plan it replaces: -1 once that plan's failure has happened.
    int arm(int good) { return good_.exchange(good); }

    bool armed() const { return good_.load(std::memory_order_relaxed) >= 0; }

    // True for the request that is to fail, which disarms the plan.
    bool take() {
        int n = good_.load(std::memory_order_relaxed);
        while (n >= 0)
            if (good_.compare_exchange_weak(n, n - 1)) return n == 0;
        return false;
    }

private:
    std::atomic<int> good_{-1};
};
