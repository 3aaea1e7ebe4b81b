// SPDX-License-Identifier: MIT
#include "engine/model/Problem.h"

#include <cstring>

// Builds an IoError whose text reads like "name: Permission denied".
Problem Problem::FromErrno(int error, const std::string& what)
{
    return {Kind::IoError, what + ": " + std::strerror(error), error};
}
