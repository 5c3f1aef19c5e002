/*
 * Keeps the widget tree whole while handlers may be running inside it. Deleting or detaching a
 * single child goes through TakeChildAt, which clears the root's references, unlinks the child and
 * then frees it or puts it on a process-wide waiting list. CInUse guards supply the counts behind
 * that choice, and FreeDeferredWidgets empties the list once no guard is alive. Changes to
 * visibility, opacity or sibling order mark the affected area, and a non-zero redraw asks for a
 * Blit as well.
 */
#include "Vorlik/Widgets/CWidget.h"

#include "Vorlik/Widgets/CWidgetEffectBase.h"

namespace {

// Subtrees whose deletion waits until no event is inside them.
vCArray<CWidget*>& DeferredWidgets()
{
    static vCArray<CWidget*> list;
    return list;
}

}

// Shared by all widget trees, so an event inside one window also holds back the freeing of widgets
// deleted from another.
i32 CWidget::s_routingDepth = 0;

CWidget::CWidgetDataHolder::~CWidgetDataHolder() = default;

eResult CWidget::CWidgetDataHolder::AddEntry(const vCString& entryName, u32 entryType)
{
    // Room in both lists first, so they never fall out of step.
    if (types.Reserve(1) != eSuccess || names.Reserve(1) != eSuccess)
        return eOutOfMemory;
    if (names.Add(entryName) != eSuccess)
        return eOutOfMemory;
    // Add can succeed while the copied string comes out short. The name is then taken back, so
    // that types and names keep equal counts.
    if (names[names.count - 1].length != entryName.length) {
        names.RemoveAt(names.count - 1, 1);
        return eOutOfMemory;
    }
    types.Add(entryType);
    return eSuccess;
}

CWidget::CWidget()
{
    type = kWidgetType;
}

CWidget::~CWidget()
{
    // Done first, while the parent link, the children and the effects are all still in place.
    InvalidateEffectArea(this, rect);
    // Children are deleted outright here, without ForgetSubtree or an in-use check. Whoever
    // deletes a widget must have settled both for the whole subtree, as TakeChildAt does.
    for (i32 i = 0; i < children.count; ++i)
        delete children[i];
    children.RemoveAll();
    RemoveAllEffects();
    DeleteUserObjects();
}

// ---- user words and objects ----

u32 CWidget::SetUserData(u32 index, uintptr_t value)
{
    if (index >= u32(kUserSlots))
        return 0;
    userData[index] = value;
    return 1;
}

uintptr_t CWidget::GetUserData(u32 index) const
{
    return index < u32(kUserSlots) ? userData[index] : 0;
}

u32 CWidget::SetUserObject(u32 index, vCBaseObject* object)
{
    if (index >= u32(kUserSlots))
        return 0;
    // An object already in the slot is overwritten, not deleted. A caller replacing one has to
    // fetch and free it first.
    userObjects[index] = object;
    return 1;
}

vCBaseObject* CWidget::GetUserObject(u32 index) const
{
    return index < u32(kUserSlots) ? userObjects[index] : nullptr;
}

void CWidget::DeleteUserObjects()
{
    // Clearing each slot lets this run again without a double delete, which matters because the
    // destructor calls it too.
    for (vCBaseObject*& object : userObjects) {
        delete object;
        object = nullptr;
    }
}

// ---- state ----

void CWidget::EnableEvents(u32 mask, u32 toAncestors)
{
    eventMask |= mask;
    // Passing 1 on carries the mask up to the root. DisableEvents has no such climb, so bits set
    // on ancestors stay there.
    if (toAncestors && parent)
        parent->EnableEvents(mask, 1);
}

// The two invalidations of a change in what the widget shows: its effects'
// neighbours first, then its own area.
void CWidget::InvalidateShownArea()
{
    InvalidateEffectArea(this, rect);
    // effectArea is in the parent's coordinates while InvalidateRect wants local ones. With
    // rect.left at 100 and an effect reaching out to 95, the local left edge is -5.
    if (IsPlainContainer())
        InvalidateSelf(0);
    else
        InvalidateRect(effectArea - CIntPoint(rect.left, rect.top), 0);
}

void CWidget::SetVisible(u32 flag, u32 redraw)
{
    // Both branches mark the area while visible is non-zero: showing sets the flag first, hiding
    // clears it last. An invalidation that looks at the flag therefore treats the widget as shown
    // either way.
    if (flag != visible) {
        if (flag) {
            visible = flag;
            InvalidateShownArea();
        } else {
            InvalidateShownArea();
            visible = 0;
        }
    }
    if (redraw)
        Blit();
}

void CWidget::SetOpacity(u32 value, u32 redraw)
{
    if (value != opacity) {
        opacity = value;
        if (visible)
            InvalidateShownArea();
    }
    if (redraw)
        Blit();
}

void CWidget::SetPropOpacity(u32 flag, u32 redraw)
{
    propOpacity = flag;
    Invalidate(redraw);
}

// ---- child list ----

eResult CWidget::AddChild(CWidget* child, u32 redraw)
{
    // Index 0 puts the new child in front of its siblings. If this insertion fails the caller
    // still owns the child; if the layout below fails, the child stays in the list and belongs to
    // this widget.
    if (children.InsertAt(0, child) != eSuccess)
        return eOutOfMemory;
    // The parent has to be known before UpdateLayout, because relative placement is worked out
    // from its extent.
    child->SetParent(this);
    eResult result = child->UpdateLayout(0);
    if (result != eSuccess)
        return result;
    if (child->visible) {
        if (child->IsPlainContainer())
            child->InvalidateSelf(0);
        else
            InvalidateRect(child->effectArea, 0);
    }
    if (redraw)
        Blit();
    return eSuccess;
}

i32 CWidget::GetChildIndex(const CWidget* child) const
{
    for (i32 i = 0; i < children.count; ++i) {
        if (children[i] == child)
            return i;
    }
    return -1;
}

namespace {

// Names that were never set match nothing, on either side.
bool NamesMatch(const vCString& a, const vCString& b)
{
    return a.HasBuffer() && b.HasBuffer() && a == b;
}

}

CWidget* CWidget::FindByName(const vCString& wanted)
{
    if (NamesMatch(name, wanted))
        return this;
    // The search goes depth first, front child first, so with duplicate names a match deep inside
    // the front child wins over a direct child further back.
    for (i32 i = 0; i < children.count; ++i) {
        if (CWidget* found = children[i]->FindByName(wanted))
            return found;
    }
    return nullptr;
}

CWidget* CWidget::FindByID(u32 id)
{
    if (resourceID == id)
        return this;
    for (i32 i = 0; i < children.count; ++i) {
        if (CWidget* found = children[i]->FindByID(id))
            return found;
    }
    return nullptr;
}

eResult CWidget::DeleteChild(CWidget* child, u32 redraw)
{
    i32 index = GetChildIndex(child);
    if (index >= 0)
        return DeleteChildAt(index, redraw);
    if (redraw)
        Blit();
    return eSuccess;
}

eResult CWidget::DeleteChildAt(i32 index, u32 redraw)
{
    return TakeChildAt(index, redraw, true);
}

eResult CWidget::RemoveChildAt(i32 index, u32 redraw)
{
    return TakeChildAt(index, redraw, false);
}

eResult CWidget::DeleteChildByName(const vCString& wanted, u32 redraw)
{
    // Looks at direct children alone, unlike FindByName, and deletes just the first match. Finding
    // none still counts as success.
    for (i32 i = 0; i < children.count; ++i) {
        if (NamesMatch(children[i]->name, wanted))
            return DeleteChildAt(i, redraw);
    }
    if (redraw)
        Blit();
    return eSuccess;
}

eResult CWidget::DeleteChildByID(u32 id, u32 redraw)
{
    for (i32 i = 0; i < children.count; ++i) {
        if (children[i]->resourceID == id)
            return DeleteChildAt(i, redraw);
    }
    if (redraw)
        Blit();
    return eSuccess;
}

eResult CWidget::DeleteAllChildren(u32 redraw)
{
    // Going from the back tolerates a shrinking list. With five children, if deleting index 4
    // makes a handler delete two more, two remain: 3 and 2 are skipped, then 1 and 0 are deleted.
    for (i32 i = children.count - 1; i >= 0; --i) {
        // A handler run by an invalidation may have deleted some already.
        if (i >= children.count)
            continue;
        eResult result = DeleteChildAt(i, 0);
        if (result != eSuccess)
            return result;
    }
    if (redraw)
        Blit();
    return eSuccess;
}

eResult CWidget::RemoveChild(CWidget* child, u32 redraw)
{
    i32 index = GetChildIndex(child);
    if (index >= 0)
        return RemoveChildAt(index, redraw);
    if (redraw)
        Blit();
    return eSuccess;
}

// Deleting or detaching: the subtree leaves the focus chain and every
// reference the root holds, then the list; a deleted subtree that an event
// is still inside waits, out of the tree, for the next heartbeat.
eResult CWidget::TakeChildAt(i32 index, u32 redraw, bool deleteIt)
{
    if (index < 0 || index >= children.count)
        return eBadParameter;
    CWidget* child = children[index];
    // Copied now because the child may be freed before the repaint at the end needs them.
    CIntRect area = child->effectArea;
    u32 wasVisible = child->visible;
    // Has to come while the subtree is still linked, so that the root can drop its references
    // before any of them dangle.
    GetRoot()->ForgetSubtree(child);
    if (focusChild == child)
        focusChild = nullptr;
    children.RemoveAt(index, 1);
    if (deleteIt) {
        if (child->IsSubtreeInUse()) {
            // The former parent may be freed before this subtree is, so the link up to it is cut.
            child->parent = nullptr;
            // Without room in the list the subtree is kept rather than freed
            // under a running handler.
            DeferredWidgets().Add(child);
        } else {
            delete child;
        }
    }
    if (wasVisible)
        InvalidateRect(area, redraw);
    else if (redraw)
        Blit();
    return eSuccess;
}

void CWidget::DeleteChildrenNow()
{
    CWidget* root = GetRoot();
    // Unlike TakeChildAt, this loop marks no child's area and never blits; a caller that wants the
    // space repainted must ask for it.
    for (i32 i = 0; i < children.count; ++i) {
        CWidget* child = children[i];
        root->ForgetSubtree(child);
        if (child->IsSubtreeInUse()) {
            child->parent = nullptr;
            DeferredWidgets().Add(child);
        } else {
            delete child;
        }
    }
    focusChild = nullptr;
    children.RemoveAll();
}

i32 CWidget::CountWidgets() const
{
    i32 n = 1;
    for (i32 i = 0; i < children.count; ++i)
        n += children[i]->CountWidgets();
    return n;
}

CWidget* CWidget::GetRoot()
{
    CWidget* widget = this;
    while (widget->parent)
        widget = widget->parent;
    return widget;
}

void CWidget::ForgetSubtree(CWidget*) { }

// ---- order among siblings ----

void CWidget::InvalidateAfterMove(CWidget* child, u32 redraw)
{
    if (child->visible) {
        if (child->IsPlainContainer())
            child->InvalidateSelf(0);
        else
            InvalidateRect(child->effectArea, 0);
    }
    if (redraw)
        Blit();
}

void CWidget::MoveChildToFront(CWidget* owner, i32 index, u32 redraw)
{
    // Also catches the -1 that GetChildIndex gives for a widget its parent does not list.
    if (index < 0 || index >= owner->children.count)
        return;
    CWidget* child = owner->children[index];
    owner->children.RemoveAt(index, 1);
    owner->children.InsertAt(0, child);
    owner->InvalidateAfterMove(child, redraw);
}

void CWidget::MoveChildToBack(CWidget* owner, i32 index, u32 redraw)
{
    if (index < 0 || index >= owner->children.count)
        return;
    CWidget* child = owner->children[index];
    owner->children.RemoveAt(index, 1);
    owner->children.Add(child);
    owner->InvalidateAfterMove(child, redraw);
}

void CWidget::MoveChildInFrontOf(CWidget* owner, CWidget* child, CWidget* sibling, u32 redraw)
{
    if (!child || !sibling || child == sibling)
        return;
    i32 from = owner->GetChildIndex(child);
    if (from < 0 || owner->GetChildIndex(sibling) < 0)
        return;
    // Taking the child out can shift the sibling, so its index is looked up again. In A B C D,
    // moving A in front of C leaves B C D, finds C at 1 and gives B A C D; the old index 2 would
    // put A behind C.
    owner->children.RemoveAt(from, 1);
    owner->children.InsertAt(owner->GetChildIndex(sibling), child);
    owner->InvalidateAfterMove(child, redraw);
}

void CWidget::MoveChildBehind(CWidget* owner, CWidget* child, CWidget* sibling, u32 redraw)
{
    if (!child || !sibling || child == sibling)
        return;
    i32 from = owner->GetChildIndex(child);
    if (from < 0 || owner->GetChildIndex(sibling) < 0)
        return;
    owner->children.RemoveAt(from, 1);
    // One past the sibling is the place just behind it. If the sibling is last, this equals the
    // count and the child goes to the end.
    owner->children.InsertAt(owner->GetChildIndex(sibling) + 1, child);
    owner->InvalidateAfterMove(child, redraw);
}

void CWidget::BringToFront(u32 redraw)
{
    if (parent)
        MoveChildToFront(parent, parent->GetChildIndex(this), redraw);
}

void CWidget::SendToBack(u32 redraw)
{
    if (parent)
        MoveChildToBack(parent, parent->GetChildIndex(this), redraw);
}

void CWidget::MoveInFrontOf(CWidget* sibling, u32 redraw)
{
    if (parent)
        MoveChildInFrontOf(parent, this, sibling, redraw);
}

void CWidget::MoveBehind(CWidget* sibling, u32 redraw)
{
    if (parent)
        MoveChildBehind(parent, this, sibling, redraw);
}

// ---- ancestors ----

u32 CWidget::HasAncestor(const CWidget* widget) const
{
    // Starts at the parent, so a widget is not its own ancestor.
    for (const CWidget* a = parent; a; a = a->parent) {
        if (a == widget)
            return 1;
    }
    return 0;
}

u32 CWidget::HasAncestorWithID(u32 id) const
{
    return FindAncestorByID(id) ? 1 : 0;
}

u32 CWidget::HasAncestorNamed(const vCString& wanted) const
{
    return FindAncestorByName(wanted) ? 1 : 0;
}

CWidget* CWidget::FindAncestorByID(u32 id) const
{
    for (CWidget* a = parent; a; a = a->parent) {
        if (a->resourceID == id)
            return a;
    }
    return nullptr;
}

CWidget* CWidget::FindAncestorByName(const vCString& wanted) const
{
    for (CWidget* a = parent; a; a = a->parent) {
        if (NamesMatch(a->name, wanted))
            return a;
    }
    return nullptr;
}

// ---- deletion while in use ----

CWidget::CInUse::CInUse(CWidget* widget)
    : m_widget(widget)
{
    // A count rather than a flag, since guards on one widget can nest. The widget must outlive its
    // guard, whose destructor writes to it; deferred deletion is what ensures this during routing.
    ++m_widget->inUse;
    ++s_routingDepth;
}

CWidget::CInUse::~CInUse()
{
    --m_widget->inUse;
    --s_routingDepth;
}

bool CWidget::IsSubtreeInUse() const
{
    if (inUse)
        return true;
    // A busy descendant makes the whole subtree busy, because deleting this widget would delete
    // that descendant too.
    for (i32 i = 0; i < children.count; ++i) {
        if (children[i]->IsSubtreeInUse())
            return true;
    }
    return false;
}

// `keep` is the widget whose heartbeat asks: a detached subtree that is
// itself being given a heartbeat is not freed under it.
i32 CWidget::FreeDeferredWidgets(const CWidget* keep)
{
    if (s_routingDepth > 0)
        return 0;
    vCArray<CWidget*>& list = DeferredWidgets();
    i32 freed = 0;
    for (i32 i = list.count - 1; i >= 0; --i) {
        // Deleting a widget can run code that shortens the list, so the index is checked again on
        // each pass.
        if (i >= list.count || list[i] == keep)
            continue;
        CWidget* widget = list[i];
        // Unlisted before the delete, so that nothing run by the destructor can find it here and
        // free it a second time.
        list.RemoveAt(i, 1);
        delete widget;
        ++freed;
    }
    if (list.count == 0)
        list.RemoveAll();
    return freed;
}

i32 CWidget::DeferredWidgetCount()
{
    return DeferredWidgets().count;
}
