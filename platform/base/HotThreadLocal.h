// Marks the few per-thread variables read on every message.
//
// A thread_local of a shared library is normally reached through a call into the loader
// (__tls_get_addr) on each access; on the message path (the loop's memory of the window last
// posted or dispatched to, the thread's id) that call cost more than the post itself. The
// initial-exec model reaches them with one instruction. The loader keeps a small reserve of
// such storage for libraries loaded after start-up (a host that dlopens one of our libraries
// loads this one with it), which is why only small, hot variables carry the mark.
#pragma once

#define LANTRIX_HOT_THREAD_LOCAL __attribute__((tls_model("initial-exec")))
