// The main window: menus, toolbar, status bar and the archive tree. Its methods are grouped by
// the subsystem that implements them: the shell in app/, the Open command and listing in
// browse/, the selection and the Extract command in extract/.
#ifndef ORVANE_APP_TARNWICK_WINDOW_H
#define ORVANE_APP_TARNWICK_WINDOW_H

#include <wx/arrstr.h>
#include <wx/frame.h>
#include <wx/string.h>
#include <wx/treebase.h>

class wxFileTreeCtrl;
class wxImageList;
class wxMenuBar;
class wxStatusBar;
class wxToolBar;
struct archive_handle;

class TarnwickWindow : public wxFrame {
public:
    TarnwickWindow();
    ~TarnwickWindow() override;

    // Shell (app/).
    void OnQuit(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);

    // Open command and listing (browse/).
    void OnOpen(wxCommandEvent& event);
    // Builds the archive tree (browse/archive_tree.h, where InsertEntryPath and FindChildByText
    // live, indexed) and copies it into m_tree in order.
    void LoadArchive();
    void ShowMessageBox(const wxString& message, const wxString& caption, long style);

    // Selection and Extract command (extract/).
    void OnExtract(wxCommandEvent& event);
    int CollectSelection();
    wxString GetItemPath(const wxTreeItemId& item);
    bool MatchesSelection(const wxString& entryPath);
    // The extraction pass (extract/extraction_pass.h, where each entry is written).
    void ExtractSelection(const wxString& targetDirectory);

    // Read access for tests and for the commands implemented outside app/.
    wxFileTreeCtrl* GetTree() const { return m_tree; }
    const wxString& GetArchivePath() const { return m_archivePath; }
    const wxArrayString& GetSelectedDirs() const { return m_selectedDirs; }
    const wxArrayString& GetSelectedFiles() const { return m_selectedFiles; }

private:
    wxMenuBar* m_menuBar;
    wxFileTreeCtrl* m_tree;
    wxStatusBar* m_statusBar;
    wxString m_archivePath;
    archive_handle* m_archive;
    wxImageList* m_imageList;
    wxToolBar* m_toolBar;
    wxArrayString m_selectedDirs;
    wxArrayString m_selectedFiles;

    wxDECLARE_EVENT_TABLE();
};

#endif
