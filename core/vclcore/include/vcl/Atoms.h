// The program's atom table: a name (a project path handed from one part of the program to
// another in a message) stands for a 16-bit number until the receiver reads and deletes it.
//
// The table is the process's own (the single-instance hand-over reaches it through a local
// socket, not through a shared table). Names are kept whole, however long, and compare exactly:
// two paths that differ only in case are two files here. Adding a name that is in the table
// already counts one more reference and answers the same atom; deleting counts one down and
// removes the name at zero. Any thread.
#pragma once

#include <QString>

#include <cstdint>

using ATOM = std::uint16_t;

// The atom of a non-empty name (0xC000 and above), or 0 for an empty name or a full table.
ATOM GlobalAddAtomW(const char16_t* name);
// Copies at most `size` - 1 characters of the atom's name and a terminating zero into `buffer`;
// answers the characters copied, 0 for an unknown atom or no room.
std::uint32_t GlobalGetAtomNameW(ATOM atom, char16_t* buffer, int size);
// The atom's whole name; empty for an unknown atom.
QString GlobalGetAtomName(ATOM atom);
// Counts one reference down; answers 0 on success, else the atom itself (unknown atom).
ATOM GlobalDeleteAtom(ATOM atom);
