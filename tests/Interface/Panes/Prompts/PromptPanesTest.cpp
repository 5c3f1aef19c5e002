#include <gtest/gtest.h>
#include <gdk/gdk.h>

#include <algorithm>

#include "Interface/Controls/CVL2RadialControl.h"
#include "Interface/Controls/CVL2TextEdit.h"
#include "Interface/InterfaceMessages.h"
#include "Interface/Panes/Prompts/CNumericEntry.h"
#include "Interface/Panes/Prompts/CSavePrompt.h"
#include "Interface/Panes/Prompts/CStringPrompt.h"
#include "Vorlik/App/CSoundVoice.h"
#include "Vorlik/Core/CTimeStep.h"
#include "Vorlik/Widgets/Effects/CWidgetEffectGradient.h"
#include "Vorlik/Widgets/Text/CTxEdWidget.h"
#include "Vorlik/Widgets/Text/CTxWidget.h"
#include "support/PaneRig.h"
#include "support/TestText.h"

// The three prompts in the running interface: what each answers for which
// key and button, to whom, how the text prompt fits its question, how the
// buttons light up, and the sounds they play.

namespace {

using TextSetupRecord = CStringPrompt::CStringPromptSetup;

i64 SetupAddress(const void* variable) { return i64(reinterpret_cast<intptr_t>(variable)); }

// The owner of a prompt: what it was told, the text or value copied during
// the call (it lives on the prompt's stack).
class PromptOwner final : public vCCmdTarget {
public:
    struct Answer {
        vMessageID id;
        vCCmdTarget* sender;
        std::string text;
        f32 value;
    };
    u32 HandleMessage(vMessageID id, vCCmdTarget* sender, i64 param, u32) override
    {
        Answer answer { id, sender, "", 0.0f };
        if (id == kControlTypedValueMessage)
            answer.text = Utf8Of(*reinterpret_cast<const vCString*>(intptr_t(param)));
        if (id == kNumericEntryValueMessage)
            answer.value = *reinterpret_cast<const f32*>(intptr_t(param));
        answers.push_back(answer);
        return 0;
    }
    std::vector<Answer> answers;
};

// Stands in for the main root widget as the view target: it records what
// the prompts send there and answers as the test says, or hands it on.
class ViewRecorder final : public vCCmdTarget {
public:
    struct Message {
        vMessageID id;
        i64 param;
    };
    u32 HandleMessage(vMessageID id, vCCmdTarget* sender, i64 param, u32 isSet) override
    {
        messages.push_back({ id, param });
        return forward ? forward->HandleMessage(id, sender, param, isSet) : answer;
    }
    // The save prompt's answers only.
    std::vector<Message> Answers() const
    {
        std::vector<Message> found;
        for (const Message& m : messages) {
            if (m.id >= kPromptSaveMessage && m.id <= kPromptCancelMessage)
                found.push_back(m);
        }
        return found;
    }
    std::vector<Message> messages;
    vCCmdTarget* forward { nullptr };
    u32 answer { 0 };
};

class Prompts : public PaneRig {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PaneRig::SetUp());
        text = Backdrop().stringPrompt;
        number = Backdrop().numericEntry;
        save = Backdrop().savePrompt;
        ASSERT_NE(text, nullptr);
        ASSERT_NE(number, nullptr);
        ASSERT_NE(save, nullptr);
    }
    void TearDown() override
    {
        vCCmdTarget::SetViewTarget(app ? app->backdrop : nullptr);
        PaneRig::TearDown();
    }
    // Shown at once, so keys reach the pane straight away.
    eResult ShowText(const TextSetupRecord& setup) { return text->Show(0, 1, SetupAddress(&setup), &owner); }
    eResult ShowNumber(const CNumericEntrySetup& setup) { return number->Show(0, 1, SetupAddress(&setup), &owner); }
    void Key(u32 keyval) { Host().InjectKey(keyval, true); }
    // A hide's fade plays out.
    void PlayOut()
    {
        for (int i = 0; i < 40; ++i)
            Tick(10);
    }
    void RecordView() { vCCmdTarget::SetViewTarget(&view); }
    CIntPoint Away() { return CIntPoint(20, 740); }

    CStringPrompt* text { nullptr };
    CNumericEntry* number { nullptr };
    CSavePrompt* save { nullptr };
    PromptOwner owner;
    ViewRecorder view;
};

TextSetupRecord TextSetup(const char* initial, u32 integerOnly = 0, const char* question = "Name the layer")
{
    return TextSetupRecord(CStringPrompt::kNoPrompt, CIntPoint(-1, -1), Utf8String(initial), integerOnly,
        Utf8String(question));
}

// Whether the effect is kept off a point of its widget.
bool Masked(const CWidgetEffectBase* effect, CIntPoint at)
{
    for (const CIntRect& r : effect->maskRegion.rects) {
        if (r.Contains(at))
            return true;
    }
    return false;
}

// A text of at least `width` pixels in the renderer.
vCString TextOfWidth(CTextRenderer& renderer, i32 width)
{
    std::string words;
    vCString text;
    while (renderer.GetTextWidth(text) < width) {
        words += words.empty() ? "word" : " word";
        text = Utf8String(words.c_str());
    }
    return text;
}

}

TEST_F(Prompts, TheRootMakesTheThreeHiddenModalPanes)
{
    for (CVL2Pane* pane : { static_cast<CVL2Pane*>(save), static_cast<CVL2Pane*>(text),
             static_cast<CVL2Pane*>(number) }) {
        ASSERT_NE(pane->root, nullptr);
        EXPECT_FALSE(pane->IsVisible());
        EXPECT_EQ(pane->modal, 1u);
        EXPECT_EQ(pane->kind, kImWidgetType);
        EXPECT_EQ(pane->root->GetParent(), &Backdrop());
    }
    EXPECT_EQ(save->resourceID, 1000u);
    EXPECT_EQ(text->resourceID, 101000u);
    EXPECT_EQ(number->resourceID, 105000u);
    for (CVL2Pane* docked : Backdrop().dockedPanes) {
        EXPECT_NE(docked, static_cast<CVL2Pane*>(save));
        EXPECT_NE(docked, static_cast<CVL2Pane*>(text));
        EXPECT_NE(docked, static_cast<CVL2Pane*>(number));
    }
    for (vCCmdTarget* listener : Backdrop().listeners)
        EXPECT_NE(listener, static_cast<vCCmdTarget*>(save));
    ASSERT_NE(text->textEdit, nullptr);
    ASSERT_NE(number->dial, nullptr);
    EXPECT_EQ(number->dial->live, 0u);
}

// Return, the keypad's Enter (the window gives it as Return) and the old
// Enter code 3 close the text prompt as OK, sending its owner the text;
// Escape closes it with nothing sent. Ctrl+C (also 3) stays the field's
// copy.
TEST_F(Prompts, TheTextPromptAnswersOnReturnAndEnter)
{
    struct Case {
        const char* label;
        std::function<void()> press;
        bool answers;
    };
    const Case cases[] = {
        { "Return", [&] { Key(GDK_KEY_Return); }, true },
        { "keypad Enter", [&] { Key(GDK_KEY_KP_Enter); }, true },
        { "code 3", [&] { Window().OnKeyDown(3); }, true },
        { "Escape", [&] { Key(GDK_KEY_Escape); }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        owner.answers.clear();
        ASSERT_EQ(ShowText(TextSetup("seven")), eSuccess);
        ASSERT_TRUE(text->IsVisible());
        EXPECT_TRUE(text->Field()->HasFocus());
        c.press();
        EXPECT_FALSE(text->IsVisible());
        if (c.answers) {
            ASSERT_EQ(owner.answers.size(), 1u);
            EXPECT_EQ(owner.answers[0].id, kControlTypedValueMessage);
            EXPECT_EQ(owner.answers[0].sender, text);
            EXPECT_EQ(owner.answers[0].text, "seven");
        } else {
            EXPECT_TRUE(owner.answers.empty());
        }
        PlayOut();
        EXPECT_EQ(Backdrop().modalPaneCount, 0);
    }

    ASSERT_EQ(ShowText(TextSetup("copied")), eSuccess);
    app->commandDown = 1;
    Window().OnKeyDown(3);
    app->commandDown = -1;
    EXPECT_TRUE(text->IsVisible()) << "Ctrl+C copies";
    EXPECT_TRUE(owner.answers.empty());
    // Typed over the selection it began with.
    for (u32 key : { GDK_KEY_a, GDK_KEY_b, GDK_KEY_Return })
        Key(key);
    ASSERT_EQ(owner.answers.size(), 1u);
    EXPECT_EQ(owner.answers[0].text, "ab");
}

// The numeric entry answers Return with its dial's value and ignores the
// old Enter code; it fits its width to the dial.
TEST_F(Prompts, TheNumericEntryAnswersReturnWithTheDialsValue)
{
    CNumericEntrySetup setup { CNumericEntry::kDialLabelText, CIntPoint(-1, -1), 50 };
    ASSERT_EQ(ShowNumber(setup), eSuccess);
    EXPECT_EQ(Utf8Of(number->dial->Label()->GetText()), "Opacity");
    EXPECT_EQ(number->root->GetWidth(), std::max(number->dial->widget->GetWidth(), CNumericEntry::kNarrowest));
    Window().OnKeyDown(3);
    EXPECT_TRUE(number->IsVisible());
    Key(GDK_KEY_Return);
    EXPECT_FALSE(number->IsVisible());
    ASSERT_EQ(owner.answers.size(), 1u);
    EXPECT_EQ(owner.answers[0].id, kNumericEntryValueMessage);
    EXPECT_EQ(owner.answers[0].value, 0.5f);
    PlayOut();

    setup = { CNumericEntry::kNoLabel, CIntPoint(100, 120), 25 };
    ASSERT_EQ(ShowNumber(setup), eSuccess);
    EXPECT_TRUE(number->dial->Label()->GetText().IsEmpty());
    EXPECT_EQ(number->root->rect.left, 100);
    EXPECT_EQ(number->root->rect.top, 120);
    EXPECT_EQ(number->root->GetWidth(), CNumericEntry::kNarrowest);
    Key(GDK_KEY_Escape);
    EXPECT_EQ(owner.answers.size(), 1u) << "Escape answers nothing";
    EXPECT_EQ(number->Show(0, 1, 0, &owner), eBadParameter);
    EXPECT_FALSE(number->IsVisible());
    EXPECT_EQ(Backdrop().modalPaneCount, 0);
}

// Return, Y and y save and N and n do not, closing at once; Escape cancels
// with the fade; the old Enter code and every other key do nothing. The
// closing sound comes before the answer.
TEST_F(Prompts, TheSavePromptAnswersByKey)
{
    RecordView();
    struct Case {
        const char* label;
        u32 keyval;
        i32 code;
        vMessageID answer;
        bool fades;
    };
    const Case cases[] = {
        { "Return", GDK_KEY_Return, 0, kPromptSaveMessage, false },
        { "Y", GDK_KEY_Y, 0, kPromptSaveMessage, false },
        { "y", GDK_KEY_y, 0, kPromptSaveMessage, false },
        { "N", GDK_KEY_N, 0, kPromptDontSaveMessage, false },
        { "n", GDK_KEY_n, 0, kPromptDontSaveMessage, false },
        { "Escape", GDK_KEY_Escape, 0, kPromptCancelMessage, true },
        { "3", 0, 3, 0, false },
        { "a", GDK_KEY_a, 0, 0, false },
        { "Ctrl+Q", 0, 17, 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        view.messages.clear();
        ASSERT_EQ(save->Show(0, 1, kPendingQuit), eSuccess);
        if (c.keyval)
            Key(c.keyval);
        else
            Window().OnKeyDown(c.code);
        auto answers = view.Answers();
        if (!c.answer) {
            EXPECT_TRUE(save->IsVisible());
            EXPECT_TRUE(answers.empty());
            ASSERT_EQ(save->Hide(0, 0, CSavePrompt::kCancelID), eSuccess);
            continue;
        }
        EXPECT_FALSE(save->IsVisible());
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].id, c.answer);
        EXPECT_EQ(answers[0].param, kPendingQuit);
        ASSERT_GE(view.messages.size(), 2u);
        EXPECT_EQ(view.messages[view.messages.size() - 2].id, kPlaySoundMessage);
        EXPECT_EQ(view.messages[view.messages.size() - 2].param, kSoundPromptCloses);
        CWidget* top = Backdrop().GetModalTop();
        EXPECT_EQ(top != nullptr, c.fades) << "a fade holds the input while it plays";
        PlayOut();
        EXPECT_EQ(Backdrop().GetModalTop(), nullptr);
    }
    EXPECT_EQ(Backdrop().modalPaneCount, 0);
}

// The answer carries back what the prompt was shown with, its low 32 bits
// sign-extended; an answer its handler fails is passed back from the hide.
TEST_F(Prompts, TheSaveAnswerCarriesThePendingAction)
{
    RecordView();
    ASSERT_EQ(save->Show(0, 1, kPendingNew), eSuccess);
    EXPECT_EQ(save->replyParam, 2);
    Key(GDK_KEY_n);
    ASSERT_EQ(view.Answers().size(), 1u);
    EXPECT_EQ(view.Answers()[0].param, 2);

    view.messages.clear();
    ASSERT_EQ(save->Show(0, 1, i64(0x1FFFFFFFEll)), eSuccess);
    Key(GDK_KEY_Y);
    ASSERT_EQ(view.Answers().size(), 1u);
    EXPECT_EQ(view.Answers()[0].param, -2);

    view.answer = eFileIOError;
    ASSERT_EQ(save->Show(0, 1, kPendingOpen), eSuccess);
    EXPECT_EQ(save->Hide(0, 1, CSavePrompt::kSaveID), eFileIOError);
    view.answer = eCompleted;
    ASSERT_EQ(save->Show(0, 1, kPendingOpen), eSuccess);
    EXPECT_EQ(save->Hide(0, 1, CSavePrompt::kSaveID), eSuccess);
}

// The pane fits its question: 240 × 96 at least, as wide as a longer line
// plus the margins, or wrapped into 400 pixels (the window less 20 when
// that is less) and as tall as the lines need.
TEST_F(Prompts, TheTextPromptFitsItsQuestion)
{
    CTextRenderer& renderer = text->Label()->GetTextRenderer();
    struct Case {
        i32 textWidth;
        i32 windowWidth;
    };
    const Case cases[] = { { 150, 1024 }, { 300, 1024 }, { 600, 1024 }, { 600, 300 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.textWidth) + " in " + std::to_string(c.windowWidth));
        ASSERT_EQ(Backdrop().SetSize(c.windowWidth, 768, 0), eSuccess);
        vCString question = TextOfWidth(renderer, c.textWidth);
        const i32 w = renderer.GetTextWidth(question);
        TextSetupRecord setup(CStringPrompt::kNoPrompt, CIntPoint(-1, -1), vCString(), 0, question);
        ASSERT_EQ(ShowText(setup), eSuccess);
        CTxWidget* label = text->Label();
        const i32 widest = std::min(c.windowWidth - 20, 400);
        if (w + 20 <= 240) {
            EXPECT_EQ(text->root->GetWidth(), 240);
            EXPECT_EQ(text->root->GetHeight(), 96);
            EXPECT_EQ(label->GetWidth(), 220);
            EXPECT_EQ(label->GetHeight(), renderer.GetTextHeight(question, w));
        } else if (w + 20 <= widest) {
            EXPECT_EQ(text->root->GetWidth(), w + 20);
            EXPECT_EQ(text->root->GetHeight(), 96);
            EXPECT_EQ(label->GetWidth(), w + 20);
            EXPECT_EQ(label->GetHeight(), renderer.GetTextHeight(question, w));
        } else {
            const i32 h = renderer.GetTextHeight(question, widest - 20);
            EXPECT_GT(h, renderer.GetTextHeight(Utf8String("word"), widest - 20)) << "more than a line";
            EXPECT_EQ(text->root->GetWidth(), widest);
            EXPECT_EQ(text->root->GetHeight(), h + label->rect.top + 76);
            EXPECT_EQ(label->GetWidth(), widest - 20);
            EXPECT_EQ(label->GetHeight(), h);
            EXPECT_GE(text->textEdit->widget->rect.top, label->rect.bottom) << "the field stays below the lines";
        }
        EXPECT_EQ(text->textEdit->widget->GetWidth(), text->root->GetWidth() - 20);
        Key(GDK_KEY_Escape);
        PlayOut();
    }
    EXPECT_EQ(Backdrop().SetSize(1024, 768, 0), eSuccess);
}

TEST_F(Prompts, TheQuestionComesFromTheTextOrTheStringTable)
{
    struct Case {
        vStringID id;
        const char* question;
        const char* shown;
    };
    const Case cases[] = {
        { 3000000001u, "", "Velmora painting" },
        { 3000000001u, "Own words", "Own words" },
        { CStringPrompt::kNoPrompt, "", "" },
        { 3999999999u, "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        TextSetupRecord setup(c.id, CIntPoint(-1, -1), vCString(), 0, Utf8String(c.question));
        ASSERT_EQ(ShowText(setup), eSuccess);
        EXPECT_EQ(Utf8Of(text->Label()->GetText()), c.shown);
        Key(GDK_KEY_Escape);
        PlayOut();
    }
    EXPECT_EQ(text->Show(0, 1, 0, &owner), eBadParameter) << "no set-up";
    EXPECT_EQ(Backdrop().modalPaneCount, 0);
}

// An integer-only field refuses letters, and an initial text it refuses
// leaves what it had; the new text comes selected, so typing replaces it.
TEST_F(Prompts, AnIntegerOnlyFieldRefusesWhatIsNoInteger)
{
    ASSERT_EQ(ShowText(TextSetup("12", 1)), eSuccess);
    EXPECT_EQ(text->Field()->numbersOnly, 1u);
    Key(GDK_KEY_x);
    EXPECT_EQ(Utf8Of(text->Field()->GetText()), "12");
    Key(GDK_KEY_Escape);
    PlayOut();
    ASSERT_EQ(ShowText(TextSetup("abc", 1)), eSuccess);
    EXPECT_EQ(Utf8Of(text->Field()->GetText()), "12");
    Key(GDK_KEY_7);
    Key(GDK_KEY_Return);
    ASSERT_EQ(owner.answers.size(), 1u);
    EXPECT_EQ(owner.answers[0].text, "7");
    PlayOut();
    ASSERT_EQ(ShowText(TextSetup("abc", 0)), eSuccess);
    EXPECT_EQ(Utf8Of(text->Field()->GetText()), "abc");
    EXPECT_EQ(text->Field()->numbersOnly, 0u);
}

// A press on OK released off it does nothing; released over its caption it
// is OK's. Cancel answers nothing.
TEST_F(Prompts, AButtonCountsOnlyWhenReleasedOverIt)
{
    ASSERT_EQ(ShowText(TextSetup("five")), eSuccess);
    CWidget* ok = text->root->FindByID(CStringPrompt::kOkID);
    CWidget* caption = ok->GetChild(0);
    Click(Middle(ok), { Away() }, Away());
    EXPECT_TRUE(text->IsVisible());
    EXPECT_TRUE(owner.answers.empty());
    Click(Middle(caption));
    EXPECT_FALSE(text->IsVisible());
    ASSERT_EQ(owner.answers.size(), 1u);
    EXPECT_EQ(owner.answers[0].text, "five");
    PlayOut();

    ASSERT_EQ(ShowText(TextSetup("six")), eSuccess);
    Click(Middle(text->root->FindByID(CStringPrompt::kCancelID)));
    EXPECT_FALSE(text->IsVisible());
    EXPECT_EQ(owner.answers.size(), 1u);
}

// Under the pointer a button's highlight rises to its peak in about 208 ms
// (80 in the text prompt, a step every 2.6 ms) and falls back in about 288
// (every 3.6 ms); the save prompt's peaks at 50. Each highlight is kept to
// its button's part of the pane.
TEST_F(Prompts, HighlightsRiseAndFallUnderThePointer)
{
    struct Case {
        CVL2PromptPane* pane;
        u32 button;
        i32 index;
        u32 peak;
    };
    ASSERT_EQ(ShowText(TextSetup("")), eSuccess);
    ASSERT_EQ(save->Show(0, 1, kPendingQuit), eSuccess);
    ASSERT_EQ(Backdrop().modalPaneCount, 2);
    // The save prompt is in front: its buttons first, then the text
    // prompt's once it is gone.
    const Case cases[] = {
        { save, CSavePrompt::kDontSaveID, 1, 50 },
        { text, CStringPrompt::kOkID, 0, 80 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        CWidget* button = c.pane->root->FindByID(c.button);
        CWidgetEffectGradient* highlight = c.pane->Highlight(c.index);
        ASSERT_NE(highlight, nullptr);
        EXPECT_EQ(highlight->blend, eEffectBlendMultiply);
        EXPECT_EQ(highlight->GetOpacity(), 0u);
        MoveTo(Middle(button));
        Tick(10);
        ASSERT_EQ(Backdrop().GetRollover(), button);
        const f32 rise = CVL2PromptPane::kRiseInterval * f32(c.peak);
        Tick(u64(rise) - 10);
        EXPECT_LT(highlight->GetOpacity(), c.peak);
        EXPECT_GT(highlight->GetOpacity(), c.peak * 9 / 10);
        Tick(12);
        EXPECT_EQ(highlight->GetOpacity(), c.peak);
        for (i32 i = 0; i < 3; ++i) {
            if (i != c.index && c.pane->Highlight(i)) {
                EXPECT_EQ(c.pane->Highlight(i)->GetOpacity(), 0u) << i;
            }
        }
        // Only the button's part of the pane shows it.
        CIntRect shown = button->rect;
        EXPECT_FALSE(Masked(highlight, CIntPoint(shown.left + 2, shown.top + 2)));
        EXPECT_TRUE(Masked(highlight, CIntPoint(shown.left + 2, shown.top - 3)));

        MoveTo(Away());
        Tick(10);
        const f32 fall = CVL2PromptPane::kFallInterval * f32(c.peak);
        Tick(u64(fall / 2));
        EXPECT_GT(highlight->GetOpacity(), 0u);
        EXPECT_LT(highlight->GetOpacity(), c.peak);
        Tick(u64(fall / 2) + 5);
        EXPECT_EQ(highlight->GetOpacity(), 0u);
        c.pane->Hide(0, 1, 0);
    }
}

// Opening plays sound 2, a button sound 0, and the save prompt's closing
// sound 3, each reaching the player.
TEST_F(Prompts, SoundsReachThePlayer)
{
    Backdrop().soundsOn = 1;
    CDVXSound& sounds = Backdrop().sounds;
    auto last = [&] {
        vCArray<CSoundVoice*>& voices = app->soundPlayer.voices;
        return voices.count ? voices[voices.count - 1]->sound : nullptr;
    };
    ASSERT_EQ(ShowText(TextSetup("")), eSuccess);
    EXPECT_EQ(last(), sounds.sounds[kSoundPromptOpens]);
    Click(Middle(text->root->FindByID(CStringPrompt::kOkID)));
    EXPECT_EQ(last(), sounds.sounds[kSoundButton]);
    PlayOut();

    RecordView();
    view.forward = &Backdrop();
    ASSERT_EQ(save->Show(0, 1, kPendingQuit), eSuccess);
    EXPECT_EQ(last(), sounds.sounds[kSoundPromptOpens]);
    const i32 before = app->soundPlayer.voices.count;
    Click(Middle(save->root->FindByID(CSavePrompt::kCancelID)));
    ASSERT_EQ(app->soundPlayer.voices.count, before + 2);
    EXPECT_EQ(app->soundPlayer.voices[before]->sound, sounds.sounds[kSoundButton]);
    EXPECT_EQ(last(), sounds.sounds[kSoundPromptCloses]);
    ASSERT_EQ(view.Answers().size(), 1u);
    EXPECT_EQ(view.Answers()[0].id, kPromptCancelMessage);
}

// While a prompt is up no key reaches the main window's shortcuts (Ctrl+Q
// is the application menu's, which a prompt leaves enabled).
TEST_F(Prompts, WhileAPromptIsUpTheShortcutsRest)
{
    RecordView();
    ASSERT_EQ(save->Show(0, 1, kPendingQuit), eSuccess);
    const int quits = app->quits;
    Host().InjectKey(GDK_KEY_s, true, kModCommand);
    Host().InjectKey(GDK_KEY_o, true, kModCommand);
    Key(GDK_KEY_Tab);
    EXPECT_EQ(app->quits, quits);
    EXPECT_TRUE(save->IsVisible());
    EXPECT_TRUE(view.Answers().empty());
}

// A text prompt whose tree lacks its field or its question cannot be
// built.
TEST_F(Prompts, ATreeWithoutItsFieldOrItsQuestionFailsTheSetUp)
{
    for (u32 tree : { test_panes::kFieldlessPrompt, test_panes::kQuestionlessPrompt }) {
        SCOPED_TRACE(tree);
        auto* broken = new CStringPrompt;
        broken->resourceID = tree;
        EXPECT_EQ(Backdrop().AddPane(broken, { nullptr, nullptr, 0, kNotListening }), eResNotFound);
    }
}
