// SPDX-License-Identifier: MIT
// Why something was not done: a small closed set of kinds, the error number where the
// system gave one, and the words a person reads. A check returns one (std::nullopt
// when all holds), so the faces can decide on the kind and show the text as it is,
// and no caller parses a sentence to learn what happened.
#pragma once

#include <optional>
#include <string>

struct Problem
{
    enum class Kind : unsigned char
    {
        Changed,       // not the file (or not the bytes) the report measured
        BeingWritten,  // another program has it open for writing
        Gone,          // its name leads nowhere now
        InTrash,       // lies in a trash folder: never acted on
        ListedTwice,   // the same file as another one listed: nothing of it to free
        AlreadyShared, // shares all its storage with the file kept: nothing of it to free
        KeptHere,      // kept on its file system for the copies there, which cannot reach across
        NotAllowed,    // a rule says no (a reference, the last file of a group, a mode)
        Stopped,       // a stop was asked for before it was acted on
        IoError,       // the system refused, `error` says how
    };

    Kind kind;
    std::string text;
    int error = 0;  // errno, for IoError

    // `what`: the system's words for `error` after a colon, as the messages put them.
    static Problem FromErrno(int error, const std::string& what);

    // Whether a person must look at it: a file that is the same as one listed, that
    // shares its storage with the file kept or that is kept on its own file system is
    // not left behind.
    bool NeedsAttention() const
    {
        return kind != Kind::ListedTwice && kind != Kind::AlreadyShared && kind != Kind::KeptHere;
    }
};

// Empty when all holds; else why not.
using Trouble = std::optional<Problem>;
