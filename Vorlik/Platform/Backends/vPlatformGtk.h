#pragma once

#include <gtk/gtk.h>

#include <vector>

#include "Vorlik/Platform/Backends/vClipboardGtk.h"
#include "Vorlik/Platform/Backends/vMenusGtk.h"
#include "Vorlik/Platform/Backends/vPenEventFeedGtk.h"
#include "Vorlik/Platform/Backends/vQuestionAlertGtk.h"
#include "Vorlik/Platform/vPlatform.h"

class vFileChooserGtk;

// The real backend: GTK 3 on X11 (preferred, since the program warps the
// pointer and reads tablet axes) or whatever GDK finds.
class vPlatformGtk final : public vPlatform {
public:
    // Initialises GTK; false when no display can be opened.
    static bool InitToolkit();

    void RunStandardAlert(const char* mainText, const char* informativeText) override;
    void SetSystemCursorVisible(bool visible) override;
    bool IsSystemCursorVisible() const override { return m_cursorVisible; }
    std::unique_ptr<vWindowHost> NewWindowHost() override;
    void SetMainWindowHost(vWindowHost* window) override;
    CIntPoint GetPointerOnScreen() const override;
    bool HasPenDevice() const override;
    vClipboard& GetClipboard() override { return m_clipboard; }
    vQuestionAlert& GetQuestionAlert() override { return m_questions; }
    vMenus& GetMenus() override { return m_menus; }
    vMenusGtk& GetGtkMenus() { return m_menus; }
    std::unique_ptr<vPrintHost> NewPrintHost() override;
    eResult ShowFileDialog(const vFileDialogRequest& request, vFileDialogResult& result) override;
    void PrepareDialogs() override;
    void CancelFileDialogs() override;
    eResult AskReplace(const std::string& path) override;

    // The window alerts and dialogs are parented to; may be null.
    void SetMainWindow(GtkWindow* window) { m_mainWindow = window; }
    GtkWindow* GetMainWindow() const { return m_mainWindow; }
    // For tests: every alert finds no room for its dialog, as it would
    // with the address space used up.
    void SetAlertWithoutRoom(bool noRoom) { m_alertNoRoom = noRoom; }

protected:
    void DispatchPending() override;
    void DrawPresented() override;

private:
    void ApplyCursor();

    vClipboardGtk m_clipboard;
    vQuestionAlertGtk m_questions { *this };
    vMenusGtk m_menus;
    GtkWindow* m_mainWindow { nullptr };
    vWindowHost* m_mainHost { nullptr };
    bool m_alertNoRoom { false };
    std::unique_ptr<vPenEventFeedGtk> m_penFeed;
    bool m_cursorVisible { true };
    // The file dialogs up, the innermost last.
    std::vector<vFileChooserGtk*> m_choosers;
};
