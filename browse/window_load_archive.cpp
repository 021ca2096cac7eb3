// The listing pass of the main window: the archive's entries into the tree control.
#include "app/tarnwick_window.h"

#include "archive/archive.h"
#include "browse/archive_tree.h"
#include "browse/archive_tree_view.h"
#include "browse/entry_path.h"
#include "browse/file_tree_ctrl.h"
#include "browse/listing_pass.h"

#include <wx/msgdlg.h>

namespace {

const long kErrorStyle = wxOK | wxICON_ERROR;

class MessageBoxReporter : public ListingFailureReporter {
public:
    explicit MessageBoxReporter(TarnwickWindow& window) : m_window(window) {}
    void ReportListingFailure(const wxString& message) override {
        m_window.ShowMessageBox(message, "Error", kErrorStyle);
    }

private:
    TarnwickWindow& m_window;
};

} // namespace

void TarnwickWindow::LoadArchive() {
    // Emptied before the open, so an archive that cannot be opened leaves an empty tree.
    m_tree->DeleteRoot();
    m_tree->AddRoot(TextFromBytes(ArchiveTree::kRootText));
    m_archive = archive_open(m_archivePath.utf8_str());
    if (m_archive == nullptr) {
        ShowMessageBox("Failed to open the Zip archive", "Error", kErrorStyle);
        return;
    }
    // Frozen before anything can fail, so a failure's message shows over an undrawn tree.
    m_tree->Freeze();
    ArchiveTree listing;
    MessageBoxReporter reporter(*this);
    ListArchiveEntries(m_archive, listing, reporter);
    archive_close(m_archive);
    m_archive = nullptr;
    listing.Order();
    AppendArchiveTree(listing, *m_tree);
    OrderEveryLevel(*m_tree);
    m_tree->Thaw();
}
