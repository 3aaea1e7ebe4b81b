// SPDX-License-Identifier: MIT
// File names as the file system holds them (bytes) and as the program shows and
// stores them (wxString), both ways without loss: bytes that are not valid in the
// locale's encoding survive the round trip.
#pragma once

#include <string>
#include <string_view>

#include <wx/string.h>

// Bytes of a file name as a wxString that converts back to the same bytes.
wxString FileNameFromBytes(std::string_view bytes);
// The bytes a wxString file name stands for (inverse of FileNameFromBytes).
std::string FileNameToBytes(const wxString& name);
