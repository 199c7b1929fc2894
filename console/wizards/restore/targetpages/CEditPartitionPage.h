// The partition edit page: the partition the restore mode page made, moved and
// resized within the free space around it with a drag view and three spin buttons
// (MB). The move/resize manager keeps the layout rules; the arithmetic between its
// sizes and the partition's sectors is EditPartitionArithmetic's.
#pragma once

#include <memory>

#include "CBaseWizardPage.h"
#include "CMoveResizeManager.h"
#include "EditPartitionArithmetic.h"
#include "IMoveResizeDlg.h"

class CMoveResizeDeviceBlock;
class CSpinBtn;
class IManagerItem;

class CEditPartitionPage : public CBaseWizardPage, public IMoveResizeDlg {
public:
    explicit CEditPartitionPage(IWizard* wizard);
    ~CEditPartitionPage() override;

    int IsValid() override { return 0; }
    void InitPage() override;
    int UpDate() override;
    void OnHelpClicked() override;
    void OnBackClicked() override;
    void OnNextClicked() override;
    void OnQuitClicked() override;
    void UpdateDlg(const MOVERESIZ_DLG_INFO& info, bool redraw, bool setSpins) override;
    void PromptNotEnoughSpace() override;

    // The sectors the controls give now; 1 when they differ from the partition's own.
    int GetOutParam(MOVE_RESIZE_OPERATION_PARAM& out);
    // The partition to create as the controls lay it out now, on the sectors the
    // restore gets; false when that layout cannot be made or leaves the page's window.
    bool Plan(AddPartitionParam& p);
    CSpinBtn* Spin(int which) const; // 0 before, 1 size, 2 after
    GtkWidget* MinimumLabel() const { return m_minLabel; }
    GtkWidget* MaximumLabel() const { return m_maxLabel; }
    // What the restore changes on its own at the size shown (hidden when nothing), and
    // the button that sets the largest size keeping a FAT16 volume FAT16 (hidden where
    // the free space holds no larger one).
    GtkWidget* ChangeLabel() const { return m_changeLabel; }
    GtkWidget* KeepFat16Button() const { return m_keepFat16; }
    // The drag view; null until the page is shown.
    CMoveResizeDeviceBlock* Block() const { return m_block.get(); }

private:
    EditItemFacts ItemFacts() const;
    bool Locked() const;
    bool SectorBySector() const;
    void InitPartitionItem(IManagerItem* item);
    void InitSpinButtons(IManagerItem* item);
    void CalulateLabelSize();
    bool PlanOperation(MOVE_RESIZE_OPERATION_PARAM& out);
    // Whether a partition from first to last (its own sectors) lies in the page's window.
    bool InWindow(uint64_t first, uint64_t last) const;
    // The partition as the page got it, changed by op.
    AddPartitionParam Applied(const MOVE_RESIZE_OPERATION_PARAM& op) const;
    // Lays the edit out on the sectors it plans and shows them; an edit that cannot be
    // planned is undone. False when it was undone.
    bool ShowPlan();
    void ShowLayout();
    void OnSpin(int which);
    void ShowChangeNotes();
    void KeepFat16();
    static void OnKeepFat16Clicked(GtkButton* button, gpointer self);
    static void OnBFSpinBtnValueChanged(GtkSpinButton* spin, gpointer self);
    static void OnSizeSpinBtnValueChanged(GtkSpinButton* spin, gpointer self);
    static void OnAFSpinBtnValueChanged(GtkSpinButton* spin, gpointer self);

    std::unique_ptr<CSpinBtn> m_spins[3];
    GtkWidget* m_captions[3] = {};
    uint64_t m_ntfsMinimum = 0;
    IManagerItem* m_item = nullptr;
    MOVE_RESIZE_OPERATION_PARAM m_operation{};
    AddPartitionParam m_madeParams{};          // the partition to create as the page got it
    double m_maximum = 0;
    uint64_t m_spaceFirst = 0; // the free space around the partition, in sectors
    uint64_t m_spaceLast = 0;
    std::unique_ptr<CMoveResizeDeviceBlock> m_block;
    CMoveResizeManager m_manager;
    CMoveResizeManager m_shownLayout; // the last layout shown: what a refused edit goes back to
    GtkWidget* m_minLabel = nullptr;
    GtkWidget* m_maxLabel = nullptr;
    GtkWidget* m_changeLabel = nullptr;
    GtkWidget* m_keepFat16 = nullptr;
    bool m_built = false;
    bool m_setting = false;
    bool m_showing = false;
};
