// One column of a tree-list control: what the header shows and how cells are aligned.
#pragma once

#include <wx/headercol.h>

class TreeListColumnInfo : public wxHeaderColumnSimple {
public:
    TreeListColumnInfo(const wxString& text, int width, wxAlignment alignment = wxALIGN_LEFT)
        : wxHeaderColumnSimple(text, width, alignment, wxCOL_RESIZABLE) {}

    bool IsEditable() const { return m_editable; }
    void SetEditable(bool editable) { m_editable = editable; }

private:
    bool m_editable = false;
};
