#include "app/tarnwick_window.h"

#include "app/command_ids.h"
#include "app/embedded_images.h"
#include "browse/file_tree_ctrl.h"

#include <wx/icon.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace {

// wxDEFAULT_FRAME_STYLE without wxCLIP_CHILDREN.
constexpr long kFrameStyle =
    wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxCLOSE_BOX | wxRESIZE_BORDER;
constexpr long kToolBarStyle = wxBORDER_NONE | wxTB_HORIZONTAL | wxTB_FLAT;
constexpr long kTreeStyle =
    wxTR_HAS_BUTTONS | wxTR_MULTIPLE | wxTR_HIDE_ROOT | wxTR_FULL_ROW_HIGHLIGHT;

// wxGTK realizes a new frame at a placeholder size of 2 x 1 pixels. Under a window manager it then
// lays the frame out once at that size, before the manager has told it the frame's extents: the
// menu bar and the toolbar get less than their minimum and GTK complains. A frame given its own
// size before it is realized is laid out at that size from the start.
void RealizeAtOwnSize([[maybe_unused]] wxFrame& frame) {
#ifdef __WXGTK__
    GtkAllocation allocation = {0, 0, frame.GetSize().x, frame.GetSize().y};
    gtk_widget_set_allocation(static_cast<GtkWidget*>(frame.GetHandle()), &allocation);
#endif
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(TarnwickWindow, wxFrame)
    EVT_MENU(ID_OPEN, TarnwickWindow::OnOpen)
    EVT_MENU(ID_EXTRACT, TarnwickWindow::OnExtract)
    EVT_MENU(ID_QUIT, TarnwickWindow::OnQuit)
    EVT_MENU(ID_ABOUT, TarnwickWindow::OnAbout)
    EVT_MENU(ID_TOOL_OPEN, TarnwickWindow::OnOpen)
    EVT_MENU(ID_TOOL_EXTRACT, TarnwickWindow::OnExtract)
wxEND_EVENT_TABLE()

TarnwickWindow::TarnwickWindow()
    : wxFrame(nullptr, wxID_ANY, "Orvane Sequestor", wxPoint(0, 0), wxSize(640, 480), kFrameStyle,
              "frame"),
      m_selectedDirs(false), m_selectedFiles(false) {
    // clang-format on
    auto* fileMenu = new wxMenu(0L);
    fileMenu->Append(ID_OPEN, "&Open\tCTRL+O");
    fileMenu->Append(ID_EXTRACT, "&Extract\tCTRL+E");
    fileMenu->AppendSeparator();
    fileMenu->Append(ID_QUIT, "&Quit\tCTRL+Q");
    auto* helpMenu = new wxMenu(0L);
    helpMenu->Append(ID_ABOUT, "&About\tF1");
    m_menuBar = new wxMenuBar();
    m_menuBar->Append(fileMenu, "&File");
    m_menuBar->Append(helpMenu, "&Help");
    SetMenuBar(m_menuBar);

    m_statusBar = new wxStatusBar(this, wxID_ANY, wxST_SIZEGRIP, "statusBar");
    SetStatusBar(m_statusBar);

    // The frame's classic default toolbar style; wx 3.2 would read -1 as wxTB_HORIZONTAL alone.
    m_toolBar = CreateToolBar(kToolBarStyle, wxID_ANY, "toolbar");
    m_toolBar->AddTool(ID_TOOL_OPEN, "Open", *g_toolOpenBitmap, wxEmptyString);
    m_toolBar->AddTool(ID_TOOL_EXTRACT, "Extract", *g_toolExtractBitmap, wxEmptyString);
    m_toolBar->Realize();

    m_imageList = new wxImageList(16, 16, true, 1);
    m_imageList->Add(*g_treeImagesBitmap, wxNullBitmap);

    m_tree = new wxFileTreeCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, kTreeStyle,
                                wxDefaultValidator, "treeCtrl");
    m_tree->SetImageList(m_imageList);
    m_tree->AddColumn("Path", 300);
    m_tree->AddColumn("Compressed", 100);
    m_tree->AddColumn("Uncompressed", 100);
    m_tree->AddColumn("Ratio", 100);
    for (int column = 1; column <= 3; ++column) {
        m_tree->SetColumnAlignment(column, wxALIGN_RIGHT);
    }

    wxIcon icon;
    icon.CopyFromBitmap(*g_frameIconBitmap);
    SetIcon(icon);

    m_archive = nullptr;
    RealizeAtOwnSize(*this);
}

// The image list and the bitmaps outlive the window: they are released with the program.
TarnwickWindow::~TarnwickWindow() = default;

void TarnwickWindow::OnQuit(wxCommandEvent& WXUNUSED(event)) {
    Close(false);
}

void TarnwickWindow::OnAbout(wxCommandEvent& WXUNUSED(event)) {}
