/*
 * Builds the console's menu bar from the MenuBarMenu tables and packs it with a picture button and
 * a separator strip into one vertical box. It draws the strip, the bar and the separator itself on
 * expose. Each clickable row gets an ItemBinding holding the bar, the menu and the table row.
 * m_bindings owns these bindings, and each one is the data for its row's activate, select and
 * deselect handlers, so one static handler serves every row. Activation goes to Act, which starts
 * operations through COperationLauncher, quits the main loop, passes toolbar and sidebar state to
 * the controller, opens help or runs the about box. The destructor disconnects every binding's
 * handlers before the bindings are freed.
 */
#include "CMenuBarPlus.h"

#include "CConsoleAboutBox.h"
#include "CHelpViewerLauncher.h"
#include "COperationLauncher.h"
#include "GdkPixelPen.h"
#include "MenuStripLook.h"
#include "WidgetWatch.h"

namespace {

// Where a widget's own drawing starts on the window it draws on.
void MenuDrawOrigin(GtkWidget* widget, int* x, int* y)
{
    *x = gtk_widget_get_has_window(widget) ? 0 : widget->allocation.x;
    *y = gtk_widget_get_has_window(widget) ? 0 : widget->allocation.y;
}

// Chains to the widget class's own expose first, then draws the strip over it from the widget's
// origin. Returning TRUE stops any further expose handlers. filled is true for the row box and
// false for the menu bar.
gboolean DrawMenuStrip(GtkWidget* widget, GdkEventExpose* event, bool filled)
{
    GTK_WIDGET_CLASS(G_OBJECT_GET_CLASS(widget))->expose_event(widget, event);
    int x = 0;
    int y = 0;
    MenuDrawOrigin(widget, &x, &y);
    // A graphics context is made for each expose and released once drawing is done.
    GdkGC* gc = gdk_gc_new(widget->window);
    GdkPixelPen pen(gc, widget->window);
    DrawMenuStripWith(pen, x, y, widget->allocation.width, widget->allocation.height, filled);
    g_object_unref(gc);
    return TRUE;
}

} // namespace

// m_about starts on the box this object owns, and UseAboutBox can swap it later.
CMenuBarPlus::CMenuBarPlus()
    : m_pictureButton("../res/web-address-normal.png", "../res/web-address-hover.png",
                      "../res/web-address-click.png", "../res/web-address-normal.png"),
      m_ownAbout(new CConsoleAboutBox())
{
    m_about = m_ownAbout.get();
    m_rowBox = gtk_hbox_new(FALSE, 0);
    m_sepBox = gtk_event_box_new();
    // A width of -1 keeps the natural width, so only the height of the separator strip is fixed.
    gtk_widget_set_size_request(m_sepBox, -1, kSeparatorHeight);
    m_outerBox = gtk_vbox_new(FALSE, 0);
    WatchWidget(&m_rowBox);
    WatchWidget(&m_sepBox);
    WatchWidget(&m_outerBox);

    // Must run before the packing below, since m_menuBar is only created there.
    CreateMenuBar();

    GtkWidget* buttonBox = gtk_vbox_new(FALSE, 0);
    // pack_end puts the picture button at the right end of the row, while the menu bar is packed
    // from the left.
    gtk_box_pack_end(GTK_BOX(buttonBox), m_pictureButton.GetBtnWidget(), FALSE, TRUE, 10);
    gtk_box_pack_end(GTK_BOX(m_rowBox), buttonBox, FALSE, TRUE, 5);
    gtk_box_pack_start(GTK_BOX(m_rowBox), m_menuBar, FALSE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(m_outerBox), m_rowBox, FALSE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(m_outerBox), m_sepBox, FALSE, TRUE, 0);

    // Each handler gets this as data, but the two strip handlers and the separator handler draw
    // only from the widget they are given.
    g_signal_connect(m_rowBox, "expose-event", G_CALLBACK(ExposeEventCallBack), this);
    g_signal_connect(m_menuBar, "expose-event", G_CALLBACK(MenuBarExposeEventCallBack), this);
    g_signal_connect(m_sepBox, "expose-event", G_CALLBACK(SepboxExposeEventCallBack), this);
}

CMenuBarPlus::~CMenuBarPlus()
{
    // The widgets belong to the window's tree, which may outlive this object: no
    // handler may call back into it afterwards.
    if (m_menuBar) {
        for (const auto& binding : m_bindings) {
            // The row index is recovered from the entry's position in its table: entry minus the
            // table's first row. CreateMenu stores one widget per row, separators included, so the
            // same index finds the item in m_items. For the third row, entry - items is 2, and
            // m_items[menu][2] is its widget.
            GtkWidget* item = Item(binding->menu, static_cast<size_t>(binding->entry - MenuBarMenu(binding->menu).items));
            // Matching on data equal to the binding removes only the handlers this object
            // connected, leaving any others on the item.
            if (item)
                g_signal_handlers_disconnect_matched(item, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                                     binding.get());
        }
    }
    ForgetWidget(&m_menuBar, this);
    ForgetWidget(&m_rowBox, this);
    ForgetWidget(&m_sepBox, this);
    ForgetWidget(&m_outerBox, this);
}

// The four menus must exist before the loop below sets each one as a top item's submenu.
void CMenuBarPlus::CreateMenuBar()
{
    CreateOperatinMenu();
    CreateViewMenu();
    CreateToolMenu();
    CreateHelpMenu();
    m_menuBar = gtk_menu_bar_new();
    WatchWidget(&m_menuBar);
    SetMenuBarStyle(m_menuBar);
    // The loop takes the MenuId values to run from 0 to kMenuCount - 1 and uses them directly as
    // array indices.
    for (int menu = 0; menu < kMenuCount; ++menu) {
        m_topItems[menu] = gtk_menu_item_new_with_mnemonic(MenuBarMenu(static_cast<MenuId>(menu)).label);
        SetMenuStyle(m_topItems[menu]);
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(m_topItems[menu]), m_menus[menu]);
        gtk_menu_shell_append(GTK_MENU_SHELL(m_menuBar), m_topItems[menu]);
    }
}

void CMenuBarPlus::CreateOperatinMenu() { CreateMenu(kMenuOperation); }
void CMenuBarPlus::CreateViewMenu() { CreateMenu(kMenuView); }
void CMenuBarPlus::CreateToolMenu() { CreateMenu(kMenuTool); }
void CMenuBarPlus::CreateHelpMenu() { CreateMenu(kMenuHelp); }

// Every table row adds exactly one widget to m_items, separators included, so indices there match
// row indices. Only rows that are not separators get a binding and handlers.
void CMenuBarPlus::CreateMenu(MenuId menu)
{
    m_menus[menu] = gtk_menu_new();
    SetMenuStyle(m_menus[menu]);
    const MenuEntry& entry = MenuBarMenu(menu);
    for (size_t i = 0; i < entry.count; ++i) {
        const MenuItemEntry& row = entry.items[i];
        GtkWidget* item = nullptr;
        if (row.kind == MenuItemKind::Separator) {
            item = gtk_separator_menu_item_new();
        } else {
            item = row.kind == MenuItemKind::Check ? gtk_check_menu_item_new_with_mnemonic(row.label)
                                                   : gtk_menu_item_new_with_mnemonic(row.label);
            SetMenuStyle(item);
            // The initial state is set before any handler is connected, so it never reaches Act.
            if (row.kind == MenuItemKind::Check)
                gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), row.active ? TRUE : FALSE);
            // Each binding is allocated on the heap and owned through the vector. Growing the
            // vector moves only the owning pointers, never the binding whose address the handlers
            // hold.
            m_bindings.emplace_back(new ItemBinding{this, menu, &row});
            ItemBinding* binding = m_bindings.back().get();
            g_signal_connect(item, "activate", G_CALLBACK(OnItemActivate), binding);
            g_signal_connect(item, "select", G_CALLBACK(OnItemSelect), binding);
            g_signal_connect(item, "deselect", G_CALLBACK(OnItemDeselect), binding);
            // Insensitive rows still keep their binding and handlers.
            if (!row.sensitive)
                gtk_widget_set_sensitive(item, FALSE);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(m_menus[menu]), item);
        m_items[menu].push_back(item);
    }
}

// Returns null for a menu or index out of range, so callers can skip rows that do not exist.
GtkWidget* CMenuBarPlus::Item(MenuId menu, size_t index) const
{
    if (menu < 0 || menu >= kMenuCount || index >= m_items[menu].size())
        return nullptr;
    return m_items[menu][index];
}

void CMenuBarPlus::SetMenuBarStyle(GtkWidget* menuBar)
{
    // The pixel field is left zero, since gtk_widget_modify_bg takes the red, green and blue
    // values.
    const GdkColor strip = {0, 0xE6E6, 0xEAEA, 0xDBDB};
    gtk_widget_modify_bg(menuBar, GTK_STATE_NORMAL, &strip);
}

void CMenuBarPlus::SetMenuStyle(GtkWidget* widget)
{
    // Gives the normal and prelight backgrounds used by the top items, the menus and every row.
    const GdkColor white = {0, 0xFFFF, 0xFFFF, 0xFFFF};
    const GdkColor hover = {0, 0xCECE, 0xE3E3, 0x9494};
    gtk_widget_modify_bg(widget, GTK_STATE_NORMAL, &white);
    gtk_widget_modify_bg(widget, GTK_STATE_PRELIGHT, &hover);
}

// Index 0 of the View menu is taken as the toolbar row. When the state actually changes, GTK's
// set_active activates the check item, so Act runs and the controller is told as well.
void CMenuBarPlus::SetToolMenu(int active)
{
    m_toolBarActive = active;
    if (GtkWidget* item = Item(kMenuView, 0))
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), active ? TRUE : FALSE);
}

void CMenuBarPlus::SetSideMenu(int active)
{
    m_sideBarActive = active;
    if (GtkWidget* item = Item(kMenuView, 1))
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), active ? TRUE : FALSE);
}

void CMenuBarPlus::SetPartitionSchemeName(tagSCHEME_INFO) {}

// Null falls back to the owned box, so m_about is never null when Act runs About.
void CMenuBarPlus::UseAboutBox(IAboutBox* about)
{
    m_about = about ? about : m_ownAbout.get();
}

void CMenuBarPlus::Act(const MenuItemEntry& entry, GtkWidget* item)
{
    switch (entry.action) {
    case MenuAction::Restore:
        COperationLauncher::Instance().StartRestore(m_parent);
        break;
    case MenuAction::Clone:
        // The shared clone start: scan first, then one wizard run that is always ended.
        COperationLauncher::Instance().StartClone(m_parent);
        break;
    case MenuAction::CheckImage:
        COperationLauncher::Instance().StartCheckImage(m_parent);
        break;
    case MenuAction::Exit:
        // gtk_main_quit outside any main loop only logs a critical, so Exit does nothing there.
        if (gtk_main_level() > 0)
            gtk_main_quit();
        break;
    case MenuAction::ToggleToolBar:
    case MenuAction::ToggleSideBar: {
        // The check item's activate class handler toggles it before this connected handler runs,
        // so the state read here is already the new one.
        const int active = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)) ? 1 : 0;
        const bool toolBar = entry.action == MenuAction::ToggleToolBar;
        (toolBar ? m_toolBarActive : m_sideBarActive) = active;
        if (m_controller) {
            if (toolBar)
                m_controller->SetToolBarStatus(active);
            else
                m_controller->SetSideBarStatus(active);
        }
        break;
    }
    case MenuAction::HelpContents:
        StartHelpViewer(kMenuHelpTopic);
        break;
    case MenuAction::About:
        m_about->Run(m_parent, kAboutTitle, kAboutWidth, kAboutHeight);
        break;
    case MenuAction::None:
        break;
    }
}

// data is the binding connected in CreateMenu, which lives as long as this bar.
void CMenuBarPlus::OnItemActivate(GtkMenuItem* item, gpointer data)
{
    ItemBinding* binding = static_cast<ItemBinding*>(data);
    binding->bar->Act(*binding->entry, GTK_WIDGET(item));
}

void CMenuBarPlus::OnItemSelect(GtkItem*, gpointer data)
{
    ItemBinding* binding = static_cast<ItemBinding*>(data);
    if (binding->bar->m_controller)
        binding->bar->m_controller->SetMainWindowStatusText(binding->entry->status);
}

void CMenuBarPlus::OnItemDeselect(GtkItem*, gpointer data)
{
    ItemBinding* binding = static_cast<ItemBinding*>(data);
    // The menu's own deselect text. When it is null, the status text is left as it was.
    const char* text = MenuDeselectText(binding->menu);
    if (text && binding->bar->m_controller)
        binding->bar->m_controller->SetMainWindowStatusText(text);
}

gboolean CMenuBarPlus::ExposeEventCallBack(GtkWidget* widget, GdkEventExpose* event, gpointer)
{
    return DrawMenuStrip(widget, event, true);
}

gboolean CMenuBarPlus::MenuBarExposeEventCallBack(GtkWidget* widget, GdkEventExpose* event, gpointer)
{
    return DrawMenuStrip(widget, event, false);
}

// Works like DrawMenuStrip but draws only the separator line across the widget's width.
gboolean CMenuBarPlus::SepboxExposeEventCallBack(GtkWidget* widget, GdkEventExpose* event, gpointer)
{
    GTK_WIDGET_CLASS(G_OBJECT_GET_CLASS(widget))->expose_event(widget, event);
    int x = 0;
    int y = 0;
    MenuDrawOrigin(widget, &x, &y);
    GdkGC* gc = gdk_gc_new(widget->window);
    GdkPixelPen pen(gc, widget->window);
    DrawMenuSeparatorWith(pen, x, y, widget->allocation.width);
    g_object_unref(gc);
    return TRUE;
}
