// The end of the program: forms destroyed while the loop is there, then the loop ended; what
// a late thread posts then goes nowhere (run under ASan in the sanitize tree).
#include "platform/Forms.h"
#include "platform/MessageLoop.h"
#include "platform/Psock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Notes, as it goes, which of the forms created so far it was (1 for the first).
struct CountedForm : tk::TForm {
    explicit CountedForm(tk::TComponent* owner) : tk::TForm(owner) {}
    ~CountedForm() override { destroyed.push_back(number); }
    // A component of the form, as the main window's clients are: its destructor stops its
    // timer and unwatches its socket, which needs the loop.
    tk::TPowersock socket{this};
    const int number = ++created;
    static inline int created = 0;
    static inline std::vector<int> destroyed;
};

TEST(LoopEnd, FormsGoLastCreatedFirstAndTheMainFormWithThem) {
    CountedForm* first = nullptr;
    CountedForm* second = nullptr;
    CountedForm* third = nullptr;
    tk::Application->DestroyForms();
    CountedForm::created = 0;
    CountedForm::destroyed.clear();
    tk::Application->CreateForm(first);
    tk::Application->CreateForm(second);
    tk::Application->CreateForm(third);
    ASSERT_EQ(tk::Application->MainForm(), first);
    first->socket.TimeOut = 1000;
    first->socket.StartTimeLimit();
    tk::Application->DestroyForms();
    EXPECT_EQ(CountedForm::destroyed, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(tk::Application->MainForm(), nullptr);
    tk::EndMessageLoop();
}

TEST(LoopEnd, WorkPostedAfterTheEndIsDropped) {
    bool before = false;
    bool after = false;
    auto mailbox = tk::LoopMailbox();
    mailbox->Post([&] { before = true; });
    tk::Application->ProcessMessages();
    EXPECT_TRUE(before);

    tk::EndMessageLoop();
    mailbox->Post([&] { after = true; });
    tk::Application->ProcessMessages();
    EXPECT_FALSE(after);

    // The next use makes a new loop, with a new mailbox.
    auto fresh = tk::LoopMailbox();
    EXPECT_NE(fresh, mailbox);
    fresh->Post([&] { after = true; });
    tk::Application->ProcessMessages();
    EXPECT_TRUE(after);
}

} // namespace
