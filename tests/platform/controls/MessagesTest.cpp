// The message queue, the handler chain and the application's exception boundary.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Forms.h"
#include "platform/rtl/Exceptions.h"

namespace kx {
namespace {

// The exact value matters: the first test sends a number chosen to collide with WM_TEST_A in the
// handler lookup, so changing the offset means choosing that number again.
constexpr Cardinal WM_TEST_A = WM_USER + 10;
constexpr Cardinal WM_TEST_B = WM_USER + 11;
constexpr Cardinal WM_TEST_PAYLOAD = WM_USER + 15;

// Counts its own destruction through Freed, so the counter must outlive every payload that points
// to it.
struct Payload {
  explicit Payload(int* freed, int value) : Freed(freed), Value(value) {}
  ~Payload() { ++*Freed; }
  int* Freed;
  int Value;
};

class Recorder : public TCustomControl {
 public:
  explicit Recorder(TComponent* owner) : TCustomControl(owner) {
    HandleMessage(WM_TEST_A, [this](TMessage& m) {
      Log.push_back("A" + std::to_string(m.WParam));
      // Only a WParam of 1 posts follow-ups, so the later A4 adds nothing to the queue. "A1 end"
      // is logged after both posts to show that neither ran inside them.
      if (m.WParam == 1) {
        PostMessage(GetHandle(), WM_TEST_B, 2, 0);
        PostMessage(GetHandle(), WM_TEST_B, 3, 0);
        Log.push_back("A1 end");
      }
    });
    HandleMessage(WM_TEST_B, [this](TMessage& m) { Log.push_back("B" + std::to_string(m.WParam)); });
    HandleMessage(WM_TEST_PAYLOAD, [this](TMessage& m) {
      // Borrows the payload without deleting it; it is freed once the handler has returned.
      Log.push_back("P" + std::to_string(reinterpret_cast<Payload*>(m.WParam)->Value));
    });
  }
  void DefaultHandler(TMessage& m) override {
    // Numbers below WM_USER go unlogged, so ordinary window messages cannot disturb the expected
    // logs.
    if (m.Msg >= WM_USER) Log.push_back("default " + std::to_string(m.Msg - WM_USER));
    TCustomControl::DefaultHandler(m);
  }
  std::vector<std::string> Log;
};

class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitApplication();
    rec = &InstallRecordingServices();
  }
  void TearDown() override {
    // Drains the queue while the application still exists, so nothing posted by one test is left
    // for the next.
    while (DeliverPostedMessage()) {
    }
    DoneApplication();
  }
  TRecordingServices* rec = nullptr;
};

TEST_F(MessagesTest, PostedMessagesRunAfterTheCurrentHandlerInOrder) {
  Recorder r(nullptr);
  r.Perform(WM_TEST_A, 1, 0);  // posts B2 and B3 from inside the handler
  EXPECT_EQ(r.Log, (std::vector<std::string>{"A1", "A1 end"}));
  // Queued behind B2 and B3, which is why A4 comes last in the log.
  PostMessage(r.GetHandle(), WM_TEST_A, 4, 0);
  Application->ProcessMessages();
  EXPECT_EQ(r.Log, (std::vector<std::string>{"A1", "A1 end", "B2", "B3", "A4"}));
  // SendMessage and Perform are direct; an unhandled number reaches DefaultHandler.
  SendMessage(r.GetHandle(), WM_TEST_B, 5, 0);
  r.Perform(WM_USER + 99);
  EXPECT_EQ(r.Log.back(), "default 99");
  EXPECT_EQ(r.Log[r.Log.size() - 2], "B5");
  // So does one whose number hashes like a handled one's (0x50B like WM_TEST_A, 0x40A).
  r.Perform(WM_USER + 0x10B);
  // 0x10B is 267, the distance from WM_USER that DefaultHandler logs.
  EXPECT_EQ(r.Log.back(), "default 267");
}

TEST_F(MessagesTest, PayloadIsFreedAfterTheHandlerOrWhenTheTargetIsGone) {
  int freed = 0;
  auto* r = new Recorder(nullptr);
  // Ownership passes to the queue here, and the count stays 0 until the message is delivered.
  PostMessage(r->GetHandle(), WM_TEST_PAYLOAD, std::make_unique<Payload>(&freed, 7));
  EXPECT_EQ(freed, 0);
  Application->ProcessMessages();
  EXPECT_EQ(r->Log, (std::vector<std::string>{"P7"}));
  EXPECT_EQ(freed, 1);

  // Kept in a local because the handle is used again after the control is deleted.
  HWND h = r->GetHandle();
  PostMessage(h, WM_TEST_PAYLOAD, std::make_unique<Payload>(&freed, 8));
  delete r;
  // No messages were processed in between: destroying the control itself dropped the pending
  // message and its payload.
  EXPECT_EQ(freed, 2);
  EXPECT_EQ(PostedMessageCount(), 0u);
  // Posting to a window that is gone fails and frees the payload at once.
  EXPECT_FALSE(PostMessage(h, WM_TEST_PAYLOAD, std::make_unique<Payload>(&freed, 9)));
  EXPECT_EQ(freed, 3);
}

TEST_F(MessagesTest, DerivedHandlerReplacesAndMayCallTheInheritedOne) {
  class Derived : public Recorder {
   public:
    explicit Derived(TComponent* o) : Recorder(o) {
      // Fetched before the new handler is registered, while the entry is still Recorder's, and
      // captured by value because this local ends with the constructor.
      auto inherited = InheritedHandler(WM_TEST_B);
      HandleMessage(WM_TEST_B, [this, inherited](TMessage& m) {
        Log.push_back("derived");
        inherited(m);
      });
    }
  } d(nullptr);
  d.Perform(WM_TEST_B, 1, 0);
  EXPECT_EQ(d.Log, (std::vector<std::string>{"derived", "B1"}));
}

TEST_F(MessagesTest, ExceptionsStopAtTheDispatchBoundary) {
  Recorder r(nullptr);
  r.SetBounds(0, 0, 50, 50);
  r.OnClick = [](TObject*) { throw EConvertError("Bad number"); };
  Application->Title = "App";
  // The button press and release at (1, 1), inside the 50 by 50 bounds, together make the click
  // that runs OnClick.
  r.DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(1, 1));
  r.DeliverMessage(WM_LBUTTONUP, 0, MakeLParam(1, 1));
  ASSERT_EQ(rec->Dialogs.Calls.size(), 1u);
  // The box text gains a full stop that the exception's message lacks.
  EXPECT_EQ(rec->Dialogs.Calls[0].Text, "Bad number.");
  EXPECT_EQ(rec->Dialogs.Calls[0].Caption, "App");
  EXPECT_EQ(rec->Dialogs.Calls[0].Flags, Cardinal(MB_OK | MB_ICONSTOP));

  // EAbort is silent; OnException replaces the message box.
  r.OnClick = [](TObject*) { Abort(); };
  r.DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(1, 1));
  r.DeliverMessage(WM_LBUTTONUP, 0, MakeLParam(1, 1));
  std::string seen;
  Application->OnException = [&](TObject*, const std::exception& e) { seen = e.what(); };
  r.OnClick = [](TObject*) { throw Exception("handled"); };
  r.DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(1, 1));
  r.DeliverMessage(WM_LBUTTONUP, 0, MakeLParam(1, 1));
  EXPECT_EQ(seen, "handled");
  // Still the one box from the first click; neither Abort nor the OnException case added another.
  EXPECT_EQ(rec->Dialogs.Calls.size(), 1u);
}

TEST_F(MessagesTest, ReleaseFreesTheFormAfterPendingMessages) {
  bool destroyed = false;
  // Allocated on the heap because Release leads to the form being deleted; the test must not
  // delete it as well.
  auto* form = CreateForm<TForm>(nullptr);
  form->OnDestroy = [&](TObject*) { destroyed = true; };
  form->Release();
  EXPECT_FALSE(destroyed);
  Application->ProcessMessages();
  EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace kx
