// Helpers shared by the tree-list tests: build a tree from paths, name items by path, and read the
// visible rows and the selection back as short strings that a table can state.
#pragma once

#include "browse/treelist/tree_list_ctrl.h"

#include <wx/frame.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace treetest {

constexpr long kWindowStyle =
    wxTR_HAS_BUTTONS | wxTR_MULTIPLE | wxTR_HIDE_ROOT | wxTR_FULL_ROW_HIGHLIGHT;

// A shown frame holding one control of type Tree; the frame is destroyed with the object.
template <typename Tree> class Window {
public:
    explicit Window(long style = kWindowStyle, const wxSize& size = wxSize(600, 400)) {
        m_frame = new wxFrame(nullptr, wxID_ANY, "tree test", wxDefaultPosition, size);
        m_tree = new Tree(m_frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
        m_frame->Show();
        m_frame->SendSizeEvent();
    }
    ~Window() { m_frame->Destroy(); }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    Tree& tree() { return *m_tree; }
    wxFrame& frame() { return *m_frame; }

private:
    wxFrame* m_frame;
    Tree* m_tree;
};

// Appends one item per path component ("docs/a.txt": docs, then a.txt below it), reusing items
// made by earlier paths. Returns every item by its path.
std::map<std::string, wxTreeItemId> BuildTree(TreeListCtrl& tree,
                                              const std::vector<std::string>& paths);

// The main-column texts from below the root down to the item, joined by "/".
std::string PathOf(const TreeListCtrl& tree, const wxTreeItemId& item);

// GetSelections as paths, comma-separated, in the order returned.
std::string Selection(const TreeListCtrl& tree);

// The visible rows as paths, comma-separated, top to bottom.
std::string Rows(const TreeListCtrl& tree);

// The children of an item as main-column texts, comma-separated, via the cookie iteration.
std::string Children(const TreeListCtrl& tree, const wxTreeItemId& item);

// Runs the event loop until pending events (paints, sizes) are handled.
void Settle();

// Runs the event loop until done() holds or about five seconds have passed; returns done().
// The display server may be slow on a busy machine, so waits for paints use this.
bool SettleUntil(const std::function<bool()>& done);

} // namespace treetest
