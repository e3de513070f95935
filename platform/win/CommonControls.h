// InitCommonControls: a program's start-up call that makes the common control classes ready.
//
// Here each control class registers itself when it is first used, so the call has nothing left
// to do; it exists so that a start-up routine reads as written.
#pragma once

void InitCommonControls();
