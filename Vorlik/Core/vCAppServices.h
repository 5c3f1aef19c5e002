#pragma once

#include "Vorlik/Core/CIntPoint.h"
#include "Vorlik/Core/Types.h"
#include "Vorlik/Core/eResult.h"

class vCStream;
class vCResourceDirectory;
class vCStringTable;
class CResourcePool;
class CMessageHub;
class vCCmdTarget;
class vCResourceObject;
class vCString;
class CTabletState;

// What the foundation needs of the application object. The application
// library derives its application class from this and registers the one
// instance with SetAppServices for as long as it exists; until then (and in
// most unit tests) there is none, and callers check for null.
class vCAppServices {
public:
    virtual ~vCAppServices() = default;

    // 1 while the system arrow cursor is shown.
    virtual u32 GetSystemCursorVisible() const = 0;
    // 1 while the heartbeat does its work.
    virtual u32 GetHeartbeatEnabled() const = 0;

    virtual void HideAllCursors() = 0;
    virtual void HideSystemCursor() = 0;
    virtual void UseSystemCursor() = 0;
    virtual void HideWidgetCursor() = 0;
    virtual void ShowWidgetCursor() = 0;
    virtual u32 IsWidgetCursorShown() = 0;

    // Heartbeat on and off.
    virtual void Enable() = 0;
    virtual void Disable() = 0;

    // True while the main window exists. Scope guards that touch the root
    // widget on their way out ask first; the default keeps them off a
    // widget tree that may be gone.
    virtual bool HasMainWindow() const { return false; }

    // The pointer in screen coordinates, and the held keys and buttons as
    // the platform tracks them. The defaults describe no pointer and
    // nothing held.
    virtual CIntPoint GetMousePosition() const { return {}; }
    // Non-zero while the key with this held-key code is down.
    virtual u32 IsKeyDown(i32 /*code*/) const { return 0; }
    virtual u32 IsLButtonDown() const { return 0; }
    virtual u32 IsRButtonDown() const { return 0; }
    virtual u32 IsMButtonDown() const { return 0; }
    virtual u32 IsShiftDown() const { return 0; }
    virtual u32 IsCommandDown() const { return 0; }
    virtual u32 IsOptionDown() const { return 0; }
    virtual u32 IsControlDown() const { return 0; }

    // One pass of the event loop from inside a modal tracking loop: pending
    // events are dispatched (input is queued, not routed) so the button's
    // release is seen. Nothing without an application.
    virtual eResult Yield() { return eSuccess; }
    // As Yield, for a tracking loop with nothing to do until something
    // happens (a button held still): with nothing pending the pass sleeps
    // until input arrives or the next heartbeat is due, instead of going
    // round again at once.
    virtual eResult WaitForInput() { return Yield(); }

    // Text on the desktop's clipboard. 10 where no clipboard is reachable;
    // reading leaves `text` unassigned (no buffer) when the clipboard holds
    // no text.
    virtual eResult CopyTextToClipboard(const vCString& /*text*/) { return eNotImplemented; }
    virtual eResult GetTextFromClipboard(vCString& /*text*/) { return eNotImplemented; }

    // Quitting: the application's own question first, then the quit itself.
    virtual void OnQuitCommand() { }
    virtual void Quit() { }

    // The pointer and tablet state; null before the application makes it.
    virtual CTabletState* GetTabletState() { return nullptr; }

    // The application's four-character creator signature, given to the
    // files the program creates.
    virtual u32 GetAppValue() const { return kNoOSType; }

    // Resources. The defaults describe an application without any: every
    // getter answers null.

    // The application's resource file (system.vrf, open for reading) and its
    // directory; a second resource file, with its own directory, may be open
    // too (fonts are read from it).
    virtual vCStream* GetResourceFile() { return nullptr; }
    virtual vCResourceDirectory* GetResourceDirectory() { return nullptr; }
    virtual vCStream* GetSecondResourceFile() { return nullptr; }
    virtual vCResourceDirectory* GetSecondResourceDirectory() { return nullptr; }
    // The application's string table (system.vsf).
    virtual vCStringTable* GetStringTable() { return nullptr; }
    // Resource pool 0 (text lists) to 5 (fonts); null for other indexes.
    virtual CResourcePool* GetResourcePool(i32 index);
    // The hub of the application's broadcasts.
    virtual CMessageHub* GetMessageHub() { return nullptr; }

    // Pool 0 to 5 searches that pool alone; -1 searches pools 0 to 4 in
    // order (fonts, in pool 5, are found only by their index). Null when
    // nothing matches.
    virtual vCResourceObject* FindResourceByName(i32 pool, const vCString& name);
    virtual vCResourceObject* FindResourceByID(i32 pool, u32 id);

    // The hub's receivers. Adding answers 5 when the hub cannot grow, and 6
    // when there is no hub.
    virtual eResult AddMessageReceiver(vCCmdTarget* receiver);
    virtual void RemoveMessageReceiver(vCCmdTarget* receiver);
    // Offers a broadcast to the hub's receivers; 0 when none answered.
    virtual u32 BroadcastMessage(u32 messageID, vCCmdTarget* sender, i64 param);

    // The application's broadcast: the application itself, its message
    // hub, then the main window's widget tree; the first non-zero answer
    // ends it and is returned. The default offers it to the hub alone.
    virtual u32 SendMessage(u32 messageID, vCCmdTarget* sender, i64 param);
};

// The global application pointer: null before the application object is
// constructed and after it is destroyed.
vCAppServices* GetAppServices();
void SetAppServices(vCAppServices* app);

// A text of the application's string table (the table's own "%%" answer
// for a missing id), or the empty text without an application or table.
vCString AppTableString(u32 id);
// One field of it (fields are split at "|").
vCString AppTableString(u32 id, i32 field);
