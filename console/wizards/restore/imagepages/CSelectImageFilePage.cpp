/*
 * Builds and drives the first restore page with GTK: a file browser, a right pane holding either a
 * password box or an open-image box above a scrolled text view that hosts the image panel, and
 * file name and file type rows at the bottom. A browser row change or an edit of the file name
 * goes to CImageSelectionLogic::Accept. The Outcome it returns chooses between SetGui, which shows
 * the image's layout, comment, date and size, and ShowRefused. A password, confirmed by button or
 * by the Enter key, goes to Confirm and is shown the same way. m_settingEntry stops the page's own
 * writes to the file name entry from being fed back to the logic. m_comment is the text that
 * on_draw_discript paints into the comment strip.
 */
#include "CSelectImageFilePage.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "CCofranInfo.h"
#include "CExploreCtrl.h"
#include "CImagePanel.h"
#include "EnvRoot.h"
#include "IEnvCommandRunner.h"
#include "IWizard.h"
#include "ImageFileTexts.h"
#include "TagRestoreInfo.h"
#include "WizardText.h"

namespace {

// The label expands to take the spare width, and the entry is fixed at 450 by 20 pixels.
GtkWidget* LabelledRow(const char* text, GtkWidget* entry)
{
    GtkWidget* row = gtk_hbox_new(FALSE, 5);
    GtkWidget* label = gtk_label_new_with_mnemonic(text);
    gtk_misc_set_alignment(GTK_MISC(label), 0.0f, 0.5f);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), entry);
    gtk_widget_set_size_request(entry, 450, 20);
    gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 5);
    gtk_box_pack_start(GTK_BOX(row), entry, FALSE, FALSE, 5);
    return row;
}

// The two boxes are left out of the dialog's show-all; they are shown by state.
void ShowBox(GtkWidget* box, bool show)
{
    if (!show) {
        gtk_widget_hide(box);
        return;
    }
    // no-show-all is lifted only for the box's own show_all, then set again so the dialog's
    // show_all still skips the box.
    gtk_widget_set_no_show_all(box, FALSE);
    gtk_widget_show_all(box);
    gtk_widget_set_no_show_all(box, TRUE);
}

gboolean SwallowSinglePress(GtkWidget*, GdkEventButton* event, gpointer)
{
    // Returning TRUE stops single presses from reaching the view; double and triple presses have
    // their own event types and still get through.
    return event->type == GDK_BUTTON_PRESS;
}

} // namespace

// m_messages gets a function that fetches the dialog each time it is called, rather than the
// dialog itself.
CSelectImageFilePage::CSelectImageFilePage(IWizard* wizard)
    : CBaseWizardPage(wizard), m_messages([wizard] { return wizard->GetDlg(); }), m_logic(*wizard, m_messages)
{
    EnvCommandRunner().Run({EnvPath("/mnt/mwp")});
    gtk_widget_set_size_request(m_functionArea, 640, 330);

    GtkWidget* frame = gtk_frame_new(nullptr);
    GtkWidget* split = gtk_hbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(frame), split);
    m_browser = std::make_unique<CExploreCtrl>(true);
    m_browser->InitCtrl();
    GtkWidget* browser = m_browser->GetDeviceListInterf();
    gtk_widget_set_size_request(browser, 180, -1);
    gtk_box_pack_start(GTK_BOX(split), browser, FALSE, FALSE, 0);

    m_rightBox = gtk_vbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(split), m_rightBox, TRUE, TRUE, 0);

    // The protected-image box.
    m_passwordBox = gtk_vbox_new(FALSE, 0);
    GtkWidget* nameRow = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(nameRow), gtk_image_new_from_file("../res/RVD-icon-32x32.png"), FALSE, FALSE, 0);
    m_protectedName = gtk_label_new("");
    gtk_box_pack_start(GTK_BOX(nameRow), m_protectedName, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(nameRow), gtk_label_new(" is protected."), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(m_passwordBox), nameRow, FALSE, FALSE, 0);
    GtkWidget* passwordRow = gtk_hbox_new(FALSE, 0);
    GtkWidget* passwordLabel = gtk_label_new_with_mnemonic("Enter the password");
    gtk_label_set_mnemonic_widget(GTK_LABEL(passwordLabel), m_password.GetEntryWidget());
    gtk_box_pack_start(GTK_BOX(passwordRow), passwordLabel, FALSE, FALSE, 5);
    gtk_entry_set_max_length(GTK_ENTRY(m_password.GetEntryWidget()), 64);
    gtk_entry_set_visibility(GTK_ENTRY(m_password.GetEntryWidget()), FALSE);
    gtk_box_pack_start(GTK_BOX(passwordRow), m_password.GetEntryWidget(), TRUE, TRUE, 0);
    m_confirm.SetSize(60, 25);
    gtk_button_set_use_underline(GTK_BUTTON(m_confirm.GetButtonWidget()), TRUE);
    gtk_box_pack_end(GTK_BOX(passwordRow), m_confirm.GetButtonWidget(), FALSE, FALSE, 10);
    gtk_box_pack_start(GTK_BOX(m_passwordBox), passwordRow, FALSE, FALSE, 0);
    g_signal_connect(m_confirm.GetButtonWidget(), "clicked", G_CALLBACK(OnComfirmed), this);
    // The key-release handler turns Enter into a confirm, the same as the button.
    g_signal_connect(m_password.GetEntryWidget(), "key-release-event", G_CALLBACK(PassReleaseEvent), this);

    // The open-image box.
    m_openBox = gtk_vbox_new(FALSE, 0);
    GtkWidget* openRow = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(openRow), gtk_image_new_from_file("../res/RVD-icon-32x32.png"), FALSE, FALSE, 0);
    m_openName = gtk_label_new("");
    gtk_misc_set_alignment(GTK_MISC(m_openName), 0.0f, 0.5f);
    gtk_box_pack_start(GTK_BOX(openRow), m_openName, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(m_openBox), openRow, FALSE, FALSE, 0);
    m_commentStrip = gtk_drawing_area_new();
    gtk_widget_set_size_request(m_commentStrip, -1, 16);
    g_signal_connect(m_commentStrip, "expose-event", G_CALLBACK(on_draw_discript), this);
    gtk_box_pack_start(GTK_BOX(m_openBox), m_commentStrip, FALSE, FALSE, 0);
    m_dateSize = gtk_label_new("");
    gtk_misc_set_alignment(GTK_MISC(m_dateSize), 0.0f, 0.5f);
    gtk_box_pack_start(GTK_BOX(m_openBox), m_dateSize, FALSE, FALSE, 0);
    m_unfinished = gtk_label_new("");
    gtk_misc_set_alignment(GTK_MISC(m_unfinished), 0.0f, 0.5f);
    gtk_label_set_line_wrap(GTK_LABEL(m_unfinished), TRUE);
    gtk_widget_set_size_request(m_unfinished, 640 - 180 - 30, -1);
    gtk_box_pack_start(GTK_BOX(m_openBox), m_unfinished, FALSE, FALSE, 2);

    m_scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(m_scrolled), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(m_scrolled), GTK_SHADOW_ETCHED_IN);
    m_textView = gtk_text_view_new();
    // Null once the view is destroyed with the window, which may come before this page goes.
    g_object_add_weak_pointer(G_OBJECT(m_textView), reinterpret_cast<gpointer*>(&m_textView));
    gtk_text_view_set_editable(GTK_TEXT_VIEW(m_textView), FALSE);
    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(m_textView), FALSE);
    g_signal_connect(m_textView, "button-press-event", G_CALLBACK(SwallowSinglePress), nullptr);
    gtk_container_add(GTK_CONTAINER(m_scrolled), m_textView);
    gtk_widget_set_size_request(m_scrolled, -1, 150);
    gtk_box_pack_start(GTK_BOX(m_rightBox), m_passwordBox, FALSE, FALSE, 5);
    gtk_box_pack_start(GTK_BOX(m_rightBox), m_openBox, FALSE, FALSE, 5);
    gtk_box_pack_start(GTK_BOX(m_rightBox), m_scrolled, TRUE, TRUE, 5);
    // Both boxes start hidden from show_all; only ShowBox reveals them.
    gtk_widget_set_no_show_all(m_passwordBox, TRUE);
    gtk_widget_set_no_show_all(m_openBox, TRUE);

    gtk_box_pack_start(GTK_BOX(m_functionArea), frame, TRUE, TRUE, 0);
    m_fileType.SetEntryText("Backup image(*.rvd)");
    m_fileType.CanEdit(0);
    m_fileName.CanEdit(0);
    gtk_entry_set_max_length(GTK_ENTRY(m_fileName.GetEntryWidget()), 512);
    // Besides being read-only, the file name entry is taken out of keyboard focus.
    GTK_WIDGET_UNSET_FLAGS(m_fileName.GetEntryWidget(), GTK_CAN_FOCUS);
    gtk_box_pack_end(GTK_BOX(m_functionArea), LabelledRow("Files of _type:", m_fileType.GetEntryWidget()), FALSE,
                     FALSE, 2);
    gtk_box_pack_end(GTK_BOX(m_functionArea), LabelledRow("_File name:    ", m_fileName.GetEntryWidget()), FALSE,
                     FALSE, 2);

    m_browser->SetRowChangedCallBack(this);
    g_signal_connect(m_fileName.GetEntryWidget(), "changed", G_CALLBACK(OnValueChanged), this);
    // Next starts disabled.
    m_wizard->EnableNextBtn(0);
}

CSelectImageFilePage::~CSelectImageFilePage()
{
    // The weak pointer is removed only while the view still exists; after its destruction GTK has
    // already set m_textView to null.
    DropPanel();
    if (m_textView != nullptr)
        g_object_remove_weak_pointer(G_OBJECT(m_textView), reinterpret_cast<gpointer*>(&m_textView));
}

void CSelectImageFilePage::InitPage()
{
    if (m_wizard->GetDlg())
        gtk_widget_queue_draw(m_wizard->GetDlg());
    // Coming back from a later page hides the password box.
    if (m_wizard->GetParam()->nLastPage != 0)
        ShowBox(m_passwordBox, false);
    m_logic.InitPage();
}

void CSelectImageFilePage::OnHelpClicked()
{
    m_wizard->OnHelp();
}

void CSelectImageFilePage::OnQuitClicked()
{
    m_wizard->DestoryDlg();
}

void CSelectImageFilePage::RowChangeCallBack()
{
    std::string path = m_browser->GetSelectedFullPath();
    // Browser paths are cut to 520 bytes before the logic sees them.
    if (path.size() > 520)
        path.resize(520);
    Show(m_logic.Accept(path, CImageSelectionLogic::Source::BrowserRow));
}

void CSelectImageFilePage::OnValueChanged(GtkEditable*, gpointer self)
{
    CSelectImageFilePage* page = static_cast<CSelectImageFilePage*>(self);
    // This is set while SetFileNameLabel writes the entry, so the page's own echo is not accepted
    // as a new choice.
    if (page->m_settingEntry)
        return;
    const std::string path = FromDisplayText(page->m_fileName.GetEntryText(), 1040);
    // A converted path that reaches 1039 bytes, the limit less one, is dropped rather than
    // accepted.
    if (path.size() >= 1040 - 1)
        return;
    page->Show(page->m_logic.Accept(path, CImageSelectionLogic::Source::Entry));
}

void CSelectImageFilePage::Show(CImageSelectionLogic::Outcome outcome)
{
    // Any outcome other than Shown or Failed leaves the whole page as it was. Both of those end by
    // echoing the logic's path into the name label and the entry.
    if (outcome == CImageSelectionLogic::Outcome::Shown)
        SetGui();
    else if (outcome == CImageSelectionLogic::Outcome::Failed)
        ShowRefused();
    else
        return;
    SetShortName(m_logic.Path());
    SetFileNameLabel(m_logic.Path());
}

void CSelectImageFilePage::ShowRefused()
{
    // The refused file is the choice the browser highlights: the page names it and
    // says what is wrong where a set's comment shows, with no layout, date, size or
    // note of a set chosen before.
    DropPanel();
    ShowBox(m_passwordBox, false);
    ShowBox(m_openBox, true);
    const std::string& refusal = m_logic.Refusal();
    // The two leading spaces indent the strip text, matching m_comment's default.
    m_comment = ToDisplayText("  " + refusal);
    gtk_widget_set_tooltip_text(m_commentStrip, ToDisplayText(refusal).c_str());
    gtk_widget_queue_draw(m_commentStrip);
    // No version is offered: no date line either.
    gtk_label_set_text(GTK_LABEL(m_dateSize), "");
    // The labels are hidden after ShowBox, because its show_all has just made them visible.
    gtk_widget_hide(m_dateSize);
    gtk_label_set_text(GTK_LABEL(m_unfinished), "");
    gtk_widget_hide(m_unfinished);
}

void CSelectImageFilePage::DropPanel()
{
    if (m_textView) {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(m_textView));
        gtk_text_buffer_set_text(buffer, "", -1);
    }
    m_panel.reset();
}

int CSelectImageFilePage::ImagePanelWidth() const
{
    // The panel fits the pane beside the browser, its vertical scroll bar and borders
    // left aside: a row wider than that would be cut and need a sideways scroll.
    constexpr int kAside = 30;
    // Until the pane is allocated (width 1 or less) the width is taken as 640 − 180 = 460. That
    // gives 430, and any result is at least 200.
    const int pane = m_scrolled->allocation.width > 1 ? m_scrolled->allocation.width : 640 - 180;
    return std::max(200, pane - kAside);
}

void CSelectImageFilePage::SetGui()
{
    gtk_widget_set_size_request(m_scrolled, -1, 150);
    // The old panel and its text go before either state is shown.
    DropPanel();
    if (m_logic.GetState() == CImageSelectionLogic::State::Protected) {
        gtk_label_set_text(GTK_LABEL(m_protectedName), ToDisplayText(m_logic.Path()).c_str());
        ShowBox(m_passwordBox, true);
        ShowBox(m_openBox, false);
        gtk_widget_grab_focus(m_password.GetEntryWidget());
        return;
    }
    TagRestoreInfo* info = m_wizard->GetParam();
    m_panel = std::make_unique<CImagePanel>();
    _KS_VERSION version = m_logic.Version();
    // The panel gets a copy of the logic's version and the computed width.
    m_panel->InitImagePanel(info->pTasque, m_logic.Path().c_str(), &version, 0, ImagePanelWidth());
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(m_textView));
    GtkTextIter start;
    gtk_text_buffer_get_start_iter(buffer, &start);
    // The panel sits as a child widget anchored at the buffer's start.
    GtkTextChildAnchor* anchor = gtk_text_buffer_create_child_anchor(buffer, &start);
    gtk_text_view_add_child_at_anchor(GTK_TEXT_VIEW(m_textView), m_panel->GetImagePanel(), anchor);
    SetDescription();
    CCofranInfo reader;
    const std::string date = reader.GetFileInfo(info->pTasque, m_logic.Path().c_str());
    const int64_t bytes = m_logic.ShownFileBytes();
    gtk_label_set_text(GTK_LABEL(m_dateSize), ImageDateSizeLine(date, bytes).c_str());
    // The open box is shown after the pane, and the note is hidden last, since the box's show_all
    // also reveals the empty note label.
    gtk_widget_show_all(m_scrolled);
    ShowBox(m_openBox, true);
    ShowBox(m_passwordBox, false);
    // Above the versions: the newest backup is not among them.
    const std::string& note = m_logic.UnfinishedNote();
    gtk_label_set_text(GTK_LABEL(m_unfinished), ToDisplayText(note).c_str());
    if (note.empty())
        gtk_widget_hide(m_unfinished);
}

void CSelectImageFilePage::SetShortName(const std::string& path)
{
    const std::string name = ImageShortName(path);
    // An empty short name leaves the previous label text.
    if (!name.empty())
        gtk_label_set_text(GTK_LABEL(m_openName), ToDisplayText(name).c_str());
}

void CSelectImageFilePage::SetFileNameLabel(const std::string& path)
{
    m_settingEntry = true;
    m_fileName.SetEntryText(ToDisplayText(path).c_str());
    m_settingEntry = false;
}

void CSelectImageFilePage::SetDescription()
{
    const CommentStrip strip = MakeCommentStrip(m_logic.Comment());
    m_comment = ToDisplayText(strip.text);
    gtk_widget_set_tooltip_text(m_commentStrip, ToDisplayText(strip.tooltip).c_str());
    gtk_widget_queue_draw(m_commentStrip);
}

void CSelectImageFilePage::ConfirmPassword()
{
    const char* text = gtk_entry_get_text(GTK_ENTRY(m_password.GetEntryWidget()));
    // Up to 255 wide characters plus a terminator; a conversion failure sends an empty password.
    std::vector<wchar_t> wide(256, L'\0');
    if (std::mbstowcs(wide.data(), text ? text : "", wide.size() - 1) == static_cast<size_t>(-1))
        wide[0] = L'\0';
    // Anything other than an open image or a refused one, such as a wrong password, leaves the
    // page as it is.
    if (m_logic.Confirm(wide.data()) && m_logic.GetState() == CImageSelectionLogic::State::Open) {
        SetGui();
        SetShortName(m_logic.Path());
    } else if (m_logic.GetState() == CImageSelectionLogic::State::Refused) {
        ShowRefused();
        SetShortName(m_logic.Path());
    }
    gtk_widget_set_size_request(m_scrolled, -1, 150);
}

void CSelectImageFilePage::OnComfirmed(GtkButton*, gpointer self)
{
    static_cast<CSelectImageFilePage*>(self)->ConfirmPassword();
}

gboolean CSelectImageFilePage::PassReleaseEvent(GtkWidget*, GdkEventKey* event, gpointer self)
{
    // Only the Enter key's string starts a confirm; returning FALSE lets the entry handle the key
    // too.
    if (event->string != nullptr && event->string[0] == '\r')
        static_cast<CSelectImageFilePage*>(self)->ConfirmPassword();
    return FALSE;
}

gboolean CSelectImageFilePage::on_draw_discript(GtkWidget* widget, GdkEventExpose*, gpointer self)
{
    CSelectImageFilePage* page = static_cast<CSelectImageFilePage*>(self);
    cairo_t* cr = gdk_cairo_create(widget->window);
    cairo_set_source_rgb(cr, 0xE6 / 255.0, 0xEA / 255.0, 0xDC / 255.0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_select_font_face(cr, "SimSun", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    // The text baseline sits 4 pixels above the strip's bottom edge.
    cairo_move_to(cr, 0, widget->allocation.height - 4);
    cairo_show_text(cr, page->m_comment.c_str());
    cairo_destroy(cr);
    // TRUE stops GTK's default drawing of the strip.
    return TRUE;
}
