// The listing pass of the main window: the archive's entries into the tree control.
#include "app/tarnwick_window.h"

#include "app/progress_dialog.h"

#include "archive/archive.h"
#include "browse/archive_tree.h"
#include "browse/archive_tree_view.h"
#include "browse/entry_path.h"
#include "browse/file_tree_ctrl.h"
#include "browse/listing_pass.h"
#include "extract/window_box_text.h"

#include <wx/msgdlg.h>

namespace {

const long kErrorStyle = wxOK | wxICON_ERROR;

// Behind the message the frozen control already holds the entries read so far, in archive
// order, as it would had they gone into the control one by one.
class MessageBoxReporter : public ListingFailureReporter {
public:
    MessageBoxReporter(TarnwickWindow& window, const ArchiveTree& listing)
        : m_window(window), m_listing(listing) {}

    void ReportListingFailure(const PassFailure& failure) override {
        AppendArchiveTree(m_listing, *m_window.GetTree());
        m_appended = true;
        m_window.ShowMessageBox(FailureBoxText(failure), "Error", kErrorStyle);
    }

    bool Appended() const { return m_appended; }

private:
    TarnwickWindow& m_window;
    const ArchiveTree& m_listing;
    bool m_appended = false;
};

} // namespace

void TarnwickWindow::LoadArchive() {
    // Emptied before the open, so an archive that cannot be opened leaves an empty tree.
    m_tree->DeleteRoot();
    m_tree->AddRoot(TextFromUtf8(ArchiveTree::kRootText));
    m_archive = archive_open(m_archivePath.utf8_str());
    if (m_archive == nullptr) {
        ShowMessageBox(FailureBoxText({FailureKind::openArchive}), "Error", kErrorStyle);
        return;
    }
    // Frozen before anything can fail, so a failure's message shows over an undrawn tree.
    m_tree->Freeze();
    ArchiveTree listing;
    MessageBoxReporter reporter(*this, listing);
    ListingOutcome outcome;
    {
        WindowPassProgress progress(this, TarnwickProgressDialog::Pass::listing);
        outcome = ListArchiveEntries(m_archive, listing, reporter, &progress);
    }
    archive_close(m_archive);
    m_archive = nullptr;
    // A cancelled listing leaves the tree empty, as an archive that cannot be opened does.
    if (reporter.Appended()) {
        // What was read before the failure went in in archive order.
        OrderEveryLevel(*m_tree);
    } else if (outcome != ListingOutcome::cancelled) {
        // Ordered by the control's own rule before it goes in, so every level is sorted already:
        // sorting the control's items again would change nothing.
        listing.Order();
        AppendArchiveTree(listing, *m_tree);
    }
    m_tree->Thaw();
}
