// SPDX-License-Identifier: MIT
// Answers the program's choosers as a user would. ChooseFile picks `path`;
// TypeName types `typed` into the name field (a bare name or a whole path) with
// a filter selected, leaving the folder the dialog shows as it was. The GTK
// chooser reports a name only once its folder has loaded, so both wait for that.
// SelectFolder picks `folder` in the folder chooser.
#pragma once

#include <wx/dirdlg.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/testing.h>

#include "tests/support/PickFolder.h"
#include "tests/support/TypeFileName.h"

class ChooseFile : public wxExpectModalBase<wxFileDialog>
{
public:
    explicit ChooseFile(const wxString& path) : m_path(path) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        dialog->SetPath(m_path);
        for (int i = 0; i < 1000 && dialog->GetPath() != m_path; ++i)
            wxEventLoopBase::GetActive()->Yield(true);
        return wxID_OK;
    }

private:
    wxString m_path;
};

class TypeName : public wxExpectModalBase<wxFileDialog>
{
public:
    TypeName(const wxString& typed, int filterIndex) : m_typed(typed), m_filterIndex(filterIndex) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        dialog->SetFilterIndex(m_filterIndex);
        TypeFileName(*dialog, m_typed);
        for (int i = 0; i < 1000 && dialog->GetPath().empty(); ++i)
            wxEventLoopBase::GetActive()->Yield(true);
        return wxID_OK;
    }

private:
    wxString m_typed;
    int m_filterIndex;
};

class SelectFolder : public wxExpectModalBase<wxDirDialog>
{
public:
    explicit SelectFolder(const wxString& folder) : m_folder(folder) {}

protected:
    int OnInvoked(wxDirDialog* dialog) const override
    {
        PickFolder(*dialog, m_folder);
        return wxID_OK;
    }

private:
    wxString m_folder;
};
