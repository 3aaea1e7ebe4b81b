// SPDX-License-Identifier: MIT
// Tests of permissions need a process that really lacks the rights; under root (as
// in CI) they run as nobody. Tests of mounts need root and a namespace of their own.
#pragma once

#include <string>

namespace testfiles
{
// The words that start a shell command as nobody when this process is root; empty
// otherwise, where the command already lacks the rights.
std::string AsNobody();

// Under root, runs the current test again, alone, in a process of its own as nobody,
// and fails it unless it passes there; true then, and the caller returns. False
// otherwise: the caller goes on with the test.
bool RanAsNobody();

// True when this process may mount in a mount namespace of its own (`unshare -m`).
bool CanUnshareMounts();
} // namespace testfiles
