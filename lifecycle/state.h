// The state reset of the outermost start-up and its release at the final
// shutdown, over every subsystem.
#pragma once

// Every subsystem back to its start: start-up state and settings cleared, the
// per-start locks created, each subsystem's own reset run, error reporting
// ready.
void vx_state_reset(void);
// The final shutdown's counterpart: "LogTrace" 0, the per-start locks
// deleted, error reporting no longer ready.
void vx_state_release(void);

// The per-start locks alone (a trace line before start-up needs them).
void vx_locks_create(void);
void vx_locks_delete(void);
