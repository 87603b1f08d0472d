// The temporary files the safe writers have open, kept where a signal
// handler can reach them: an interrupted run (Ctrl-C, SIGTERM) removes them
// instead of leaving "NAME.tmp-PID-N" files behind. A fixed table of slots
// with atomic states, so the handler needs no lock and no allocation.
#pragma once

namespace TempFileRegistry {

// Notes `path` before the file is created; the slot to forget it by, or -1
// when the table is full or the path too long (the file is then not removed
// on a signal, and nothing else changes).
int remember(const char* path);

// Forgets a slot from remember() once its file was renamed or removed; -1 is
// ignored.
void forget(int slot);

// Unlinks every file remembered at this moment and keeps their slots taken:
// for a process about to end. Async-signal-safe.
void removeAll();

// Installs handlers for SIGINT and SIGTERM that call removeAll() and end the
// process with exit code 1, the batch's failure code. For the console batch;
// the windowed program keeps its own.
void removeOnInterrupt();

}  // namespace TempFileRegistry
