// The connection to the display, opened once per process by the first
// showing; false when none can be opened, and nothing is shown then.
#pragma once

bool vxui_display(void);
