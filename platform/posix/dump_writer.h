// What the fault filter (fault_filter.cpp) asks of the dump writer's side
// (dump_writer.cpp) when it is installed.
#pragma once

// Finds the directory of the kernel's own file, beside which the dump writer
// and the helper are looked for when they are not beside the writer's path.
void dump_find_kernel_dir(void);
