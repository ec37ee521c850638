// What the card program installs in the engine for the host: the check that
// lets the user give up a wait for a lock another program holds.
#pragma once

namespace cardora::app {

// The engine's endless lock waits end when the user presses Esc (the keys
// looked at meanwhile are taken from the keyboard, as a wait for a key
// takes them) or when a close request arrives (the window closed, SIGINT,
// SIGTERM, SIGHUP): the waiting operation then fails with the lock-wait
// status.
void InstallLockWaitEscCheck();

// True when the check above would end a wait now.
bool LockWaitGivenUp();

// Closes every database file at the end of the run. From here on the close
// request that ended the run gives up no wait: another copy may hold the
// file's lock for a moment, and the file is closed cleanly once it lets go
// (Esc still gives a wait up).
void CloseDatabasesAtTheEnd();

}  // namespace cardora::app
