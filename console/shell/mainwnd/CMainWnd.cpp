/*
 * Builds the console's main window. The constructor creates the window, then the start page, then
 * the status bar, and stacks the menu bar, the tool bar, the side bar beside the start page, and
 * the status bar in one vertical box. It then hands the window and itself to the menu and tool
 * bars. m_window is a weak pointer, so it reads as null once the window is finalised; ShowWnd and
 * the destructor rely on that. Closing the window destroys it and leaves the main loop. Expose
 * handlers paint the start page's pictures and the status bar's top lines over the default
 * drawing.
 */
#include "CMainWnd.h"

#include <algorithm>

#include "CHelpViewerLauncher.h"
#include "COperationLauncher.h"
#include "DrawPrimitives.h"
#include "ResPicture.h"
#include "StartPageLayout.h"

CMainWnd::CMainWnd()
    : m_backupButton("../res/backup_normal.png", "../res/backup_hover.png", "../res/backup_click.png",
                     "../res/backup_disable.png"),
      m_restoreButton("../res/restore_normal.png", "../res/restore_hover.png", "../res/restore_click.png",
                      "../res/restore_click.png"),
      m_cloneButton("../res/clone_normal.png", "../res/clone_hover.png", "../res/clone_click.png",
                    "../res/clone_click.png")
{
    // InitMainWnd must come first: it creates m_window and sets the side bar's parent before the
    // side bar is packed below.
    InitMainWnd();
    InitMainSroWnd();

    GtkWidget* middle = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(middle), m_sideBar, FALSE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(middle), m_startPageBox, TRUE, TRUE, 0);

    InitStateBar();
    GtkWidget* outer = gtk_vbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(outer), m_menuBar.GetMenuBarWidgetInterface(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(outer), m_toolBar.GetToolBarPlusWidget(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(outer), middle, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(outer), m_statusBar, FALSE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(m_window), outer);

    m_toolBar.SetParentWnd(m_window);
    m_toolBar.SetMainWndController(this);
    m_menuBar.SetParentWnd(m_window);
    m_menuBar.SetMainWndController(this);
}

CMainWnd::~CMainWnd()
{
    // The console keeps its window for the whole run; tests build and drop several.
    if (m_window) {
        // Disconnects every handler on the window whose data is this object, so none can run with
        // a pointer to a destroyed CMainWnd.
        g_signal_handlers_disconnect_matched(m_window, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
        GtkWidget* window = m_window;
        // The weak pointer is dropped before the window is destroyed. Otherwise GObject would
        // write into m_window at finalisation, which could come after this object is gone.
        g_object_remove_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&m_window));
        m_window = nullptr;
        gtk_widget_destroy(window);
    }
}

void CMainWnd::InitMainWnd()
{
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // When the window is finalised, for example after OnWndDestroyed destroys it, GObject sets
    // m_window to null.
    g_object_add_weak_pointer(G_OBJECT(m_window), reinterpret_cast<gpointer*>(&m_window));
    GtkWindow* window = GTK_WINDOW(m_window);
    if (GdkPixbuf* icon = gdk_pixbuf_new_from_file("../res/main16.ico", nullptr)) {
        gtk_window_set_icon(window, icon);
        g_object_unref(icon);
    }
    gtk_window_set_title(window, kTitle);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    // Never larger than the screen less the window manager's frame and title bar: on
    // an 800 x 600 screen the window, and the wizards centred on it, stay whole.
    GdkScreen* screen = gtk_window_get_screen(window);
    // On an 800 x 600 screen this gives min(850, 800 - 16) = 784 by min(600, 600 - 40) = 560. On a
    // large screen it stays 850 by 600.
    gtk_window_set_default_size(window, std::min(kDefaultWidth, gdk_screen_get_width(screen) - kFrameRoomWidth),
                                std::min(kDefaultHeight, gdk_screen_get_height(screen) - kFrameRoomHeight));
    // GdkColor fields are pixel, then red, green and blue on a 16-bit scale, so 0xFFFF in each is
    // white.
    const GdkColor white = {0, 0xFFFF, 0xFFFF, 0xFFFF};
    gtk_widget_modify_bg(m_window, GTK_STATE_NORMAL, &white);
    m_sideBar.SetParent(m_window);
    g_signal_connect(m_window, "delete-event", G_CALLBACK(OnWndDestroyed), this);
    g_signal_connect(m_window, "key-press-event", G_CALLBACK(OnKeyPress), this);
}

void CMainWnd::InitMainSroWnd()
{
    m_startPageBox = gtk_event_box_new();
    const GdkColor white = {0, 0xFFFF, 0xFFFF, 0xFFFF};
    gtk_widget_modify_bg(m_startPageBox, GTK_STATE_NORMAL, &white);
    m_startPageVbox = gtk_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(m_startPageBox), m_startPageVbox);
    g_signal_connect(m_startPageVbox, "expose-event", G_CALLBACK(MainVboxExposeEventCallBack), this);

    GtkWidget* rows[kStartCount];
    // The order here must follow StartPageButtonId, because rows is indexed by those ids below.
    CToolBarButton* buttons[kStartCount] = {&m_backupButton, &m_restoreButton, &m_cloneButton};
    for (int i = 0; i < kStartCount; ++i) {
        // The pictures' rounded corners show the page's white, not the toolkit's grey.
        gtk_widget_modify_bg(buttons[i]->GetBtnWidget(), GTK_STATE_NORMAL, &white);
        rows[i] = gtk_hbox_new(FALSE, 0);
        // The 24-pixel padding keeps each button off the page's left edge.
        gtk_box_pack_start(GTK_BOX(rows[i]), buttons[i]->GetBtnWidget(), FALSE, FALSE, 24);
    }
    GtkWidget* top = gtk_hbox_new(FALSE, 0);
    // Room for the logo (90 pixels high) above the buttons; with the buttons' 96
    // pixels the whole window fits an 800 x 600 screen with a title bar.
    gtk_widget_set_size_request(top, -1, kTopSpace);
    gtk_box_pack_start(GTK_BOX(m_startPageVbox), top, FALSE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(m_startPageVbox), rows[kStartBackup], FALSE, TRUE, 0);
    // The 10-pixel padding above and below the restore row separates the middle button from the
    // other two.
    gtk_box_pack_start(GTK_BOX(m_startPageVbox), rows[kStartRestore], FALSE, TRUE, 10);
    gtk_box_pack_start(GTK_BOX(m_startPageVbox), rows[kStartClone], FALSE, TRUE, 0);
    GtkWidget* bottom = gtk_hbox_new(FALSE, 0);
    gtk_widget_set_size_request(bottom, -1, 35);
    // Packed from the end, this 35-pixel strip keeps space free at the bottom of the page whatever
    // the window's height.
    gtk_box_pack_end(GTK_BOX(m_startPageVbox), bottom, FALSE, TRUE, 0);

    // After the buttons' own handlers: only completed clicks arrive here.
    g_signal_connect(m_restoreButton.GetBtnWidget(), "button_release_event", G_CALLBACK(OnRecoveryBtnRelease),
                     this);
    // The restore and clone buttons start their operations here. The backup button gets no release
    // handler in this file.
    g_signal_connect(m_cloneButton.GetBtnWidget(), "button_release_event", G_CALLBACK(OnCloneBtnRelease), this);
}

void CMainWnd::InitStateBar()
{
    m_statusBar = gtk_event_box_new();
    // The status bar's background. The four lines drawn on expose fade from dark grey toward this
    // colour.
    const GdkColor background = {0, 0xE6E6, 0xEAEA, 0xDCDC};
    gtk_widget_modify_bg(m_statusBar, GTK_STATE_NORMAL, &background);
    GtkWidget* box = gtk_hbox_new(FALSE, 0);
    gtk_widget_set_size_request(box, -1, 22);
    m_statusLabel = gtk_label_new(" ");
    // The text sits at the left and at 0.8 of the height, toward the bottom of the 22-pixel bar.
    gtk_misc_set_alignment(GTK_MISC(m_statusLabel), 0.0f, 0.8f);
    gtk_box_pack_start(GTK_BOX(box), m_statusLabel, FALSE, FALSE, 10);
    gtk_container_add(GTK_CONTAINER(m_statusBar), box);
    g_signal_connect(m_statusBar, "expose-event", G_CALLBACK(StateBarExposeEventCallBack), this);
}

void CMainWnd::ShowWnd()
{
    // The window may already have been destroyed by closing it, and then m_window is null.
    if (m_window)
        gtk_widget_show_all(m_window);
}

void CMainWnd::SetToolBarStatus(int show)
{
    GtkWidget* toolbar = m_toolBar.GetToolBarPlusWidget();
    if (show)
        gtk_widget_show(toolbar);
    else
        gtk_widget_hide(toolbar);
}

void CMainWnd::SetSideBarStatus(int show)
{
    GtkWidget* sideBar = m_sideBar;
    if (show)
        gtk_widget_show(sideBar);
    else
        gtk_widget_hide(sideBar);
}

void CMainWnd::SetMainWindowStatusText(const char* text)
{
    // A null text clears the label instead of being passed to GTK.
    gtk_label_set_text(GTK_LABEL(m_statusLabel), text ? text : "");
}

const char* CMainWnd::GetStatusText() const
{
    // The text belongs to the label and stays valid only until the label's text is next changed.
    return gtk_label_get_text(GTK_LABEL(m_statusLabel));
}

CToolBarButton& CMainWnd::StartPageButton(StartPageButtonId id)
{
    // Any id other than restore or clone, kStartCount included, yields the backup button.
    switch (id) {
    case kStartRestore:
        return m_restoreButton;
    case kStartClone:
        return m_cloneButton;
    default:
        return m_backupButton;
    }
}

gboolean CMainWnd::OnWndDestroyed(GtkWidget* widget, GdkEvent*, gpointer)
{
    // The delete-event handler destroys the window itself. It quits only when a main loop is
    // running, so a window closed with no loop running does not call gtk_main_quit.
    gtk_widget_destroy(widget);
    if (gtk_main_level() > 0)
        gtk_main_quit();
    return FALSE;
}

gboolean CMainWnd::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer)
{
    // kHelpKey is F1, which opens the help viewer on the main window's topic.
    if (event->keyval == kHelpKey)
        StartHelpViewer(kHelpTopic);
    return FALSE; // the key goes on to the focused widget
}

gboolean CMainWnd::OnRecoveryBtnRelease(GtkWidget*, GdkEventButton*, gpointer self)
{
    // The main window is passed as the parent of the restore operation's windows.
    COperationLauncher::Instance().StartRestore(static_cast<CMainWnd*>(self)->m_window);
    return FALSE;
}

gboolean CMainWnd::OnCloneBtnRelease(GtkWidget*, GdkEventButton*, gpointer self)
{
    COperationLauncher::Instance().StartClone(static_cast<CMainWnd*>(self)->m_window);
    return FALSE;
}

gboolean CMainWnd::MainVboxExposeEventCallBack(GtkWidget* widget, GdkEventExpose* event, gpointer)
{
    // The default expose runs first so the vbox's children are drawn. The pictures are then
    // painted over them, and TRUE ends the signal's handling.
    GTK_WIDGET_CLASS(G_OBJECT_GET_CLASS(widget))->expose_event(widget, event);
    const GtkAllocation& a = widget->allocation;
    PicturePlace places[3];
    // StartPagePictures fills exactly the three places from the vbox's allocation, which the loop
    // below paints.
    StartPagePictures(a.x, a.y, a.width, a.height, places);
    cairo_t* cr = gdk_cairo_create(widget->window);
    for (const PicturePlace& place : places)
        PaintResPicture(cr, place.path, place.x, place.y);
    cairo_destroy(cr);
    return TRUE;
}

gboolean CMainWnd::StateBarExposeEventCallBack(GtkWidget* widget, GdkEventExpose* event, gpointer)
{
    GTK_WIDGET_CLASS(G_OBJECT_GET_CLASS(widget))->expose_event(widget, event);
    struct Line {
        int red, green, blue;
    };
    static const Line lines[] = {
        {0x5757, 0x5757, 0x5757}, {0xBEBE, 0xC0C0, 0xB5B5}, {0xCDCD, 0xD1D1, 0xC3C3}, {0xDEDE, 0xE2E2, 0xD3D3}};
    GdkGC* gc = gdk_gc_new(widget->window);
    const int width = widget->allocation.width;
    // Four one-pixel lines across the bar's full width at rows 0 to 3, darkest at the top and each
    // lighter one nearer the bar's background.
    for (int y = 0; y < 4; ++y)
        DrawLine(widget->window, gc, lines[y].red, lines[y].green, lines[y].blue, 0, y, width, y);
    g_object_unref(gc);
    return TRUE;
}
