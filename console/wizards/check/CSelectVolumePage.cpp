/*
 * Builds the image and volume page: a device browser on the left, and on the right a box that
 * holds the volume list, a password box and an information box. The file name and type rows sit
 * below. A choice comes from a browser row or from a change of the name entry. Both go through
 * Choose, which asks CSelectVolumeLogic and then sets which box shows, rebuilds the volume list
 * and fills in the name, date, size and description. The drawing area paints m_description, which
 * Choose, ShowInformation and OnValueChanged set. m_settingEntry keeps the page's own writes to
 * the entry from being taken as a new choice.
 */
#include "CSelectVolumePage.h"

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "CCofranInfo.h"
#include "CExploreCtrl.h"
#include "CVolListCtrl.h"
#include "ChkImgRunState.h"
#include "ChkImgTexts.h"
#include "EnvRoot.h"
#include "IChkImgWizard.h"
#include "IEnvCommandRunner.h"
#include "ITasque.h"
#include "ImageFileTexts.h"
#include "WizardText.h"

namespace {

GtkWidget* CaptionRow(const char* caption, GtkWidget* entry)
{
    // The caption takes 105 px and the entry 505x20, so the two rows line up.
    GtkWidget* row = gtk_hbox_new(FALSE, 5);
    GtkWidget* label = gtk_label_new(caption);
    gtk_widget_set_size_request(label, 105, -1);
    gtk_misc_set_alignment(GTK_MISC(label), 0.0f, 0.5f);
    gtk_widget_set_size_request(entry, 505, 20);
    SetFontStyle(entry);
    gtk_box_pack_start(GTK_BOX(row), label, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), entry, FALSE, FALSE, 0);
    return row;
}

// The boxes are left out of the dialog's show-all; the page shows them by state.
void ShowOnly(GtkWidget* box, bool show)
{
    if (!show) {
        gtk_widget_hide(box);
        return;
    }
    // no_show_all is lifted only around this show_all. The box appears now, but a later
    // dialog-wide show_all still skips it.
    gtk_widget_set_no_show_all(box, FALSE);
    gtk_widget_show_all(box);
    gtk_widget_set_no_show_all(box, TRUE);
}

long long FileBytes(const std::string& path)
{
    struct stat st {};
    // Gives -1 when stat fails; the date and size line receives that value as it is.
    if (::stat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<long long>(st.st_size);
}

std::string ShortName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // Returns the text after the last slash: "/mnt/x/a.rvd" gives "a.rvd", and a path without a
    // slash gives an empty string.
    return slash == std::string::npos ? std::string() : path.substr(slash + 1);
}

} // namespace

CSelectVolumePage::CSelectVolumePage(IChkImgWizard* wizard, ChkImgRunState& run, ITasque* tasque)
    : CChkImgBasePage(wizard), m_tasque(tasque), m_messages([wizard] { return wizard->GetDlg(); }), m_run(run),
      m_logic(*wizard, m_messages, run, tasque)
{
    EnvCommandRunner().Run({EnvPath("/mnt/mwp")});
    gtk_widget_set_size_request(m_functionArea, 600, 330);

    m_browser = std::make_unique<CExploreCtrl>(true);
    m_browser->InitCtrl();
    GtkWidget* browser = m_browser->GetDeviceListInterf();
    gtk_widget_set_size_request(browser, 180, -1);

    GtkWidget* right = gtk_vbox_new(FALSE, 0);
    m_listContainer = gtk_vbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(right), m_listContainer, TRUE, TRUE, 0);

    // The password box.
    m_passwordBox = gtk_vbox_new(FALSE, 0);
    GtkWidget* nameRow = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(nameRow), gtk_label_new("  "), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(nameRow), gtk_image_new_from_file("../res/RVD-icon-32x32.png"), FALSE, FALSE, 0);
    m_passwordName = gtk_label_new("");
    gtk_misc_set_alignment(GTK_MISC(m_passwordName), 0.0f, 0.5f);
    gtk_box_pack_start(GTK_BOX(nameRow), m_passwordName, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(m_passwordBox), nameRow, FALSE, FALSE, 0);
    GtkWidget* passwordRow = gtk_hbox_new(FALSE, 0);
    GtkWidget* caption = gtk_label_new_with_mnemonic(" Enter the password");
    gtk_label_set_mnemonic_widget(GTK_LABEL(caption), m_password.GetEntryWidget());
    SetFontStyle(caption);
    gtk_box_pack_start(GTK_BOX(passwordRow), caption, FALSE, FALSE, 5);
    gtk_entry_set_visibility(GTK_ENTRY(m_password.GetEntryWidget()), FALSE);
    gtk_entry_set_max_length(GTK_ENTRY(m_password.GetEntryWidget()), 64);
    SetFontStyle(m_password.GetEntryWidget());
    gtk_box_pack_start(GTK_BOX(passwordRow), m_password.GetEntryWidget(), TRUE, TRUE, 0);
    m_confirm.SetSize(70, 25);
    gtk_button_set_use_underline(GTK_BUTTON(m_confirm.GetButtonWidget()), TRUE);
    gtk_box_pack_end(GTK_BOX(passwordRow), m_confirm.GetButtonWidget(), FALSE, FALSE, 4);
    gtk_box_pack_start(GTK_BOX(m_passwordBox), passwordRow, FALSE, FALSE, 0);
    g_signal_connect(m_confirm.GetButtonWidget(), "clicked", G_CALLBACK(OnComfirmed), this);
    g_signal_connect(m_password.GetEntryWidget(), "key-release-event", G_CALLBACK(PassReleaseEvent), this);

    // The information box.
    m_infoBox = gtk_vbox_new(FALSE, 0);
    GtkWidget* infoRow = gtk_hbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(infoRow), gtk_image_new_from_file("../res/RVD-icon-32x32.png"), FALSE, FALSE, 0);
    m_infoName = gtk_label_new("");
    gtk_misc_set_alignment(GTK_MISC(m_infoName), 0.0f, 0.5f);
    gtk_box_pack_start(GTK_BOX(infoRow), m_infoName, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(m_infoBox), infoRow, FALSE, FALSE, 0);
    // A 16 px strip whose text OnDescriptionExpose paints from m_description.
    m_descriptionArea = gtk_drawing_area_new();
    gtk_widget_set_size_request(m_descriptionArea, -1, 16);
    g_signal_connect(m_descriptionArea, "expose-event", G_CALLBACK(OnDescriptionExpose), this);
    gtk_box_pack_start(GTK_BOX(m_infoBox), m_descriptionArea, FALSE, FALSE, 0);
    m_dateSize = gtk_label_new("");
    gtk_misc_set_alignment(GTK_MISC(m_dateSize), 0.0f, 0.5f);
    SetFontStyle(m_dateSize);
    gtk_box_pack_start(GTK_BOX(m_infoBox), m_dateSize, FALSE, FALSE, 0);

    gtk_box_pack_start(GTK_BOX(m_listContainer), m_passwordBox, FALSE, FALSE, 5);
    gtk_box_pack_start(GTK_BOX(m_listContainer), m_infoBox, FALSE, FALSE, 5);
    // Keeps both boxes out of the dialog's show-all, so only ShowOnly decides whether they appear.
    gtk_widget_set_no_show_all(m_passwordBox, TRUE);
    gtk_widget_set_no_show_all(m_infoBox, TRUE);
    // Builds an empty list at once, so m_list exists before any choice is made.
    ReplaceList(false);

    GtkWidget* split = gtk_hpaned_new();
    gtk_paned_pack1(GTK_PANED(split), browser, FALSE, FALSE);
    gtk_paned_pack2(GTK_PANED(split), right, TRUE, FALSE);

    m_fileType.SetEntryText("Backup image(*.rvd)");
    m_fileType.CanEdit(0);
    m_fileName.CanEdit(0);
    // The name entry is neither editable nor sensitive and holds at most 512 characters.
    gtk_widget_set_sensitive(m_fileName.GetEntryWidget(), FALSE);
    gtk_entry_set_max_length(GTK_ENTRY(m_fileName.GetEntryWidget()), 512);
    // With pack_end, the type row, packed first, ends up at the bottom and the name row sits above
    // it.
    gtk_box_pack_end(GTK_BOX(m_functionArea), CaptionRow("Files of type:", m_fileType.GetEntryWidget()), FALSE,
                     FALSE, 5);
    gtk_box_pack_end(GTK_BOX(m_functionArea), CaptionRow("File name:   ", m_fileName.GetEntryWidget()), FALSE, FALSE,
                     5);
    gtk_box_pack_start(GTK_BOX(m_functionArea), split, TRUE, TRUE, 0);

    m_browser->SetRowChangedCallBack(this);
    g_signal_connect(m_fileName.GetEntryWidget(), "changed", G_CALLBACK(OnValueChanged), this);
}

void CSelectVolumePage::DropList()
{
    // The list object is deleted first, then the extra references taken in ReplaceList are
    // dropped. The list can reach its widgets until it is gone.
    m_list.reset();
    for (GtkWidget*& widget : m_listWidgets) {
        if (widget != nullptr)
            g_object_unref(widget);
        widget = nullptr;
    }
}

CSelectVolumePage::~CSelectVolumePage()
{
    DropList();
    // Releases the command object that was given to the constructor.
    if (m_tasque != nullptr)
        m_tasque->Release();
}

void CSelectVolumePage::InitPage()
{
    m_wizard->EnableBackBtn(0);
    // Next follows whether the current list has a ticked volume.
    m_wizard->EnableNextBtn(m_list && m_list->GetCheckedVolNum() > 0 ? 1 : 0);
    m_wizard->SetBtnNextText("_Next>");
}

int CSelectVolumePage::UpDate()
{
    // Hides the head box and makes the notebook 640x428; OnBackClicked turns this back to a shown
    // head and 355 px.
    if (GtkWidget* head = m_wizard->GetHeadBox())
        gtk_widget_hide(head);
    if (GtkWidget* notebook = m_wizard->GetContainer())
        gtk_widget_set_size_request(notebook, 640, 428);
    return 0;
}

void CSelectVolumePage::OnHelpClicked() { m_wizard->OnHelp(); }

void CSelectVolumePage::OnBackClicked()
{
    if (GtkWidget* head = m_wizard->GetHeadBox())
        gtk_widget_show(head);
    if (GtkWidget* notebook = m_wizard->GetContainer())
        gtk_widget_set_size_request(notebook, 640, 355);
    m_wizard->SetCurrentPage(0);
}

void CSelectVolumePage::OnNextClicked()
{
    // Checks the ticked count again before leaving, because Next may have been enabled from
    // another page's state.
    if (!m_list || m_list->GetCheckedVolNum() <= 0)
        return;
    UpDate();
    std::vector<_KS_VOLUME> ticked;
    const int count = m_list->GetCheckedVolNum();
    // Collects the ticked volumes by index from 0 up to the count. An index that GetCheckedVol
    // does not fill is skipped, so fewer volumes may be passed on.
    for (int n = 0; n < count; ++n) {
        _KS_VOLUME v{};
        if (m_list->GetCheckedVol(static_cast<uint16_t>(n), v))
            ticked.push_back(v);
    }
    m_logic.OnNextClicked(ticked);
}

void CSelectVolumePage::OnQuitClicked()
{
    // A null entry text is passed as an empty string.
    m_logic.OnQuitClicked(m_fileName.GetEntryText() ? m_fileName.GetEntryText() : "");
}

void CSelectVolumePage::RowChangeCallBack()
{
    std::string path = m_browser->GetSelectedFullPath();
    if (!HasImageExtension(path))
        return;
    Choose(path, true);
}

void CSelectVolumePage::Choose(const std::string& path, bool fromBrowser)
{
    const CSelectVolumeLogic::Outcome outcome = m_logic.Choose(path, fromBrowser);
    // Ignored changes nothing. TooLong only turns Next off, leaving the display of the earlier
    // set. The other outcomes rebuild the list and choose the box.
    switch (outcome) {
    case CSelectVolumeLogic::Outcome::Ignored:
        return;
    case CSelectVolumeLogic::Outcome::TooLong:
        m_wizard->EnableNextBtn(0);
        return;
    case CSelectVolumeLogic::Outcome::Failed:
        ReplaceList(false);
        ShowBoxes(false);
        ShowInformation(path);
        // The information box shows the file name and the error text that the logic stored, with
        // an empty date line.
        m_description = ToDisplayText(m_run.versionErrorText);
        gtk_label_set_text(GTK_LABEL(m_dateSize), "");
        break;
    case CSelectVolumeLogic::Outcome::Protected:
        ReplaceList(false);
        ShowBoxes(true);
        // Shows "<name> is protected.", clears the entry and gives it focus for typing.
        gtk_label_set_text(GTK_LABEL(m_passwordName), ToDisplayText(ShortName(path) + " is protected.").c_str());
        m_password.SetEntryText("");
        gtk_widget_grab_focus(m_password.GetEntryWidget());
        break;
    case CSelectVolumeLogic::Outcome::Listed:
        ReplaceList(true);
        ShowBoxes(false);
        ShowInformation(path);
        break;
    }
    if (fromBrowser) {
        // The flag keeps OnValueChanged from treating the page's own path write as a typed choice
        // and calling Choose again.
        m_settingEntry = true;
        m_fileName.SetEntryText("");
        m_fileName.SetEntryText(ToDisplayText(path).c_str());
        m_settingEntry = false;
    }
    gtk_widget_queue_draw(m_descriptionArea);
}

void CSelectVolumePage::ReplaceList(bool withVersion)
{
    if (m_list) {
        // The old widget is removed only while it is still a child of the container, then the old
        // list and its references are dropped.
        if (m_listContainer != nullptr && gtk_widget_get_parent(m_list->GetListWidgetInterface()) == m_listContainer)
            gtk_container_remove(GTK_CONTAINER(m_listContainer), m_list->GetListWidgetInterface());
        DropList();
    }
    m_list = std::make_unique<CVolListCtrl>(true);
    m_list->SetCheckImage();
    m_list->SetRowCheckedCallBack(&CSelectVolumePage::OnVolListRowChecked, this);
    unsigned long notListed = 0;
    if (withVersion) {
        _KS_VERSION version = m_logic.Version();
        // Lists the volumes of the image in the wizard's record for the logic's version. A nonzero
        // return means the volumes could not be listed.
        notListed = m_list->InitList(m_tasque, m_wizard->GetParam()->szImagePath, &version);
    } else {
        m_list->InitList(nullptr, nullptr, nullptr);
    }
    m_list->AppendColumn("Partition", CVolListCtrl::COL_PARTITION, 0.0f, 0.0f, 120, 0);
    m_list->AppendColumn("Type", CVolListCtrl::COL_TYPE, 0.0f, 0.0f, 80, 1);
    m_list->AppendColumn("Size", CVolListCtrl::COL_SIZE, 1.0f, 1.0f, 80, 0);
    m_list->AppendColumn(" ", CVolListCtrl::COL_LAST, 0.0f, 0.0f, 1, 0);
    // The list object reaches its widgets until it is deleted, also after the dialog
    // is gone: they stay alive (if destroyed) for as long as it does.
    m_listWidgets[0] = GTK_WIDGET(g_object_ref(m_list->GetListWidgetInterface()));
    m_listWidgets[1] = GTK_WIDGET(g_object_ref(m_list->GetListWidget()));
    gtk_box_pack_start(GTK_BOX(m_listContainer), m_list->GetListWidgetInterface(), TRUE, TRUE, 0);
    gtk_widget_show_all(m_list->GetListWidgetInterface());
    // Next now depends on the new list's ticked count.
    m_logic.OnVolumesTicked(m_list->GetCheckedVolNum());
    if (notListed != 0)
        m_logic.VolumesNotListed(m_wizard->GetParam()->szImagePath, notListed);
}

void CSelectVolumePage::ShowBoxes(bool protectedSet)
{
    // Exactly one of the two boxes is shown at a time.
    ShowOnly(m_passwordBox, protectedSet);
    ShowOnly(m_infoBox, !protectedSet);
}

void CSelectVolumePage::ShowInformation(const std::string& path)
{
    gtk_label_set_text(GTK_LABEL(m_infoName), ToDisplayText(ShortName(path)).c_str());
    CCofranInfo reader;
    // The date comes from CCofranInfo and the size from stat, and both go into one line.
    const std::string date = reader.GetCheckFileInfo(m_tasque, path.c_str());
    gtk_label_set_text(GTK_LABEL(m_dateSize), ImageDateSizeLine(date, FileBytes(path)).c_str());
    // The comment of the chosen version, as the tooltip in whole.
    std::vector<wchar_t> buffer(4096, L'\0');
    int length = 0;
    _KS_VERSION version = m_logic.Version();
    std::string comment;
    // The comment is read into 4096 wide characters, with the last one forced to be the
    // terminator.
    if (m_tasque->CheckGetVerComment(buffer.data(), 4096, &length, &version) == 0) {
        buffer.back() = L'\0';
        // 4096 x 4 + 1 bytes leave room for up to 4 bytes per character. A failed conversion
        // leaves the comment empty.
        std::vector<char> text(4096 * 4 + 1, '\0');
        if (std::wcstombs(text.data(), buffer.data(), text.size() - 1) != static_cast<size_t>(-1))
            comment = text.data();
    }
    // The strip gives the short text for the strip and the whole comment as the tooltip. The
    // tooltip is stored cut to 4095 bytes.
    const CommentStrip strip = MakeCommentStrip(comment);
    m_description = ToDisplayText(strip.text);
    m_run.descriptionTip = ChkImgTexts::CutToBytes(strip.tooltip, 4095);
    gtk_widget_set_tooltip_text(m_descriptionArea, ToDisplayText(m_run.descriptionTip).c_str());
}

void CSelectVolumePage::Confirm()
{
    const char* text = gtk_entry_get_text(GTK_ENTRY(m_password.GetEntryWidget()));
    // Converts at most 255 characters into the 256-slot buffer. A text that cannot be converted
    // becomes an empty password.
    std::vector<wchar_t> wide(256, L'\0');
    if (std::mbstowcs(wide.data(), text ? text : "", wide.size() - 1) == static_cast<size_t>(-1))
        wide[0] = L'\0';
    // The entry is cleared before the logic answers, so the typed password does not stay in the
    // entry whether it was accepted or not.
    m_password.SetEntryText("");
    // On refusal, the logic has already shown the error and the password box stays.
    if (!m_logic.Confirm(wide.data()))
        return;
    const std::string path = m_wizard->GetParam()->szImagePath;
    ReplaceList(true);
    ShowBoxes(false);
    ShowInformation(path);
    gtk_widget_queue_draw(m_descriptionArea);
}

void CSelectVolumePage::OnVolListRowChecked(void* self)
{
    auto* page = static_cast<CSelectVolumePage*>(self);
    // Row ticks are ignored until a list exists.
    if (page->m_list)
        page->m_logic.OnVolumesTicked(page->m_list->GetCheckedVolNum());
}

void CSelectVolumePage::OnValueChanged(GtkEditable*, gpointer self)
{
    auto* page = static_cast<CSelectVolumePage*>(self);
    // Skips the page's own writes made during a browser choice.
    if (page->m_settingEntry)
        return;
    const std::string path = FromDisplayText(page->m_fileName.GetEntryText(), 1040);
    // Texts longer than 1039 bytes or without any extension are ignored, for example while a name
    // is still being typed.
    if (path.size() > 1039 || !HasAnyExtension(path))
        return;
    struct stat st {};
    // A path that does not exist clears the list and shows the typed name with kInvalidPath. The
    // path is still stored in the wizard's record, and Next is turned off.
    if (::stat(path.c_str(), &st) != 0) {
        page->ReplaceList(false);
        page->ShowBoxes(false);
        // Named as the entry shows it: the set shown before is no longer the choice.
        gtk_label_set_text(GTK_LABEL(page->m_infoName), ToDisplayText(ShortName(path)).c_str());
        ChkImgTexts::CopyPath(path, page->m_wizard->GetParam()->szImagePath,
                              sizeof page->m_wizard->GetParam()->szImagePath);
        page->m_description = CSelectVolumeLogic::kInvalidPath;
        gtk_label_set_text(GTK_LABEL(page->m_dateSize), "");
        gtk_widget_queue_draw(page->m_descriptionArea);
        page->m_wizard->EnableNextBtn(0);
        return;
    }
    // An existing file with another extension only turns Next off.
    if (!HasImageExtension(path)) {
        page->m_wizard->EnableNextBtn(0);
        return;
    }
    page->Choose(path, false);
}

void CSelectVolumePage::OnComfirmed(GtkButton*, gpointer self)
{
    static_cast<CSelectVolumePage*>(self)->Confirm();
}

gboolean CSelectVolumePage::PassReleaseEvent(GtkWidget*, GdkEventKey* event, gpointer self)
{
    // Enter arrives as a key release whose string begins with '\r'. Returning FALSE lets other
    // handlers see the key as well.
    if (event->string != nullptr && event->string[0] == '\r')
        static_cast<CSelectVolumePage*>(self)->Confirm();
    return FALSE;
}

gboolean CSelectVolumePage::OnDescriptionExpose(GtkWidget* widget, GdkEventExpose*, gpointer self)
{
    auto* page = static_cast<CSelectVolumePage*>(self);
    cairo_t* cr = gdk_cairo_create(widget->window);
    // Paints the whole strip with a fixed background, then black text in SimSun at 12 pt on a
    // baseline 4 px above the bottom. Returning TRUE stops further expose handling.
    cairo_set_source_rgb(cr, 0xE6 / 255.0, 0xEA / 255.0, 0xDC / 255.0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_select_font_face(cr, "SimSun", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    cairo_move_to(cr, 0, widget->allocation.height - 4);
    cairo_show_text(cr, page->m_description.c_str());
    cairo_destroy(cr);
    return TRUE;
}
