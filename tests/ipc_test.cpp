// The IPC message service between real processes: order per type, sandbox
// isolation, full queues, clearing, removal under a receiver, mending of
// malformed records, and the bbipc tool that tests use to act as a program.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bbroot.h"
#include "ipc_service.h"
#include "sandbox.h"

namespace {

using bbtest::Sandbox;

// Gives two lowercase digits per byte, high half first: 0x7a splits into 7 and 10 and becomes
// "7a". bbipc prints payloads in the same form. A length of 0 gives an empty string.
std::string Hex(const uint8_t* p, int n)
{
    static const char d[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

// Without a text the record has length 0, which bbipc prints as the id, a 0 and a trailing space.
// The length is that of the text with no terminating zero, so "rec7" arrives with length 4.
IPC_MSG Make(int type, int id, const std::string& text = std::string())
{
    IPC_MSG m;
    IPCMessageFill(&m, type, id, text.data(), int(text.size()));
    return m;
}

// A full queue drops the message; a test sender that must not lose one
// waits for room instead (bounded).
int SendWaiting(const IPC_MSG* m)
{
    // Only -2 is tried again; success or another failure ends the loop at once with that result.
    // With 1 ms of sleep after each refusal the limit is 10 s or somewhat more, after which the
    // caller gets the -2 and its check fails.
    int r = -2;
    for (int i = 0; i < 10000 && (r = IPCMessageSend(m)) == -2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return r;
}

void Drain(int type)
{
    IPC_MSG m;
    while (IPCMessageReceive(&m, type, 1) > 0) {}
}

// The child answers on another type than it reads, so neither side can take back its own records.
// The fork comes before the sender thread is started, because a forked child keeps only the
// calling thread. Both sides wait with a limit, so a lost record ends in a failed check and not in
// a hang.
TEST(Ipc, ForkedPeerEchoesRecordsInOrder)
{
    Sandbox sb(false);
    constexpr int kCount = 50;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The peer: every record of type 4000 goes back to 1000 with id + 1000.
        int ok = 0;
        for (int i = 0; i < kCount; ++i) {
            IPC_MSG in;
            if (IPCMessageReceiveTimed(&in, IPC_MSG_TYPE_QUONTA, 10000) <= 0) break;
            IPC_MSG out = in;
            out.type = IPC_MSG_TYPE_TARSK;
            out.id = in.id + 1000;
            if (SendWaiting(&out) > 0) ++ok;
        }
        // _exit ends the child without running exit handlers or flushing output buffers copied
        // from the parent, and keeps it from going on into the parent's half of the test.
        _exit(ok == kCount ? 0 : 1);
    }
    // More than a queue holds: the sender waits for room while we read.
    std::thread sender([] {
        for (int i = 0; i < kCount; ++i) {
            IPC_MSG m = Make(IPC_MSG_TYPE_QUONTA, i, "rec" + std::to_string(i));
            EXPECT_EQ(SendWaiting(&m), 1);
        }
    });
    for (int i = 0; i < kCount; ++i) {
        IPC_MSG m;
        ASSERT_GT(IPCMessageReceiveTimed(&m, IPC_MSG_TYPE_TARSK, 10000), 0) << "reply " << i;
        EXPECT_EQ(m.type, IPC_MSG_TYPE_TARSK);
        EXPECT_EQ(m.id, i + 1000);
        const std::string text = "rec" + std::to_string(i);
        ASSERT_EQ(m.length, int(text.size()));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(m.payload), size_t(m.length)), text);
    }
    sender.join();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(Ipc, BbipcReceivesWhatAnotherProcessSentInOrder)
{
    Sandbox sb(false);
    for (int id = 1; id <= 5; ++id) {
        IPC_MSG m = Make(IPC_MSG_TYPE_VELMO, id);
        ASSERT_EQ(IPCMessageSend(&m), 1);
    }
    // A message of another type must not be picked up.
    IPC_MSG other = Make(IPC_MSG_TYPE_FENWIK, 99);
    ASSERT_EQ(IPCMessageSend(&other), 1);
    std::string out;
    ASSERT_EQ(sb.run("bbipc", {"recv", "2000", "--count", "5", "--timeout", "5"}, &out), 0);
    // Each line is the id, the length and the payload in hex. These records have no payload, so
    // the line ends in the space before the empty hex.
    EXPECT_EQ(out, "1 0 \n2 0 \n3 0 \n4 0 \n5 0 \n");
    IPC_MSG m;
    EXPECT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_VELMO, 1), 0);
    ASSERT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_FENWIK, 1), 1);
    EXPECT_EQ(m.id, 99);
}

TEST(Ipc, SendThenRecvPrintsIdLengthAndHex)
{
    Sandbox sb(false);
    std::string out;
    ASSERT_EQ(sb.run("bbipc", {"send", "1000", "1229"}), 0);
    ASSERT_EQ(sb.run("bbipc", {"recv", "1000", "--timeout", "1"}, &out), 0);
    EXPECT_EQ(out, "1229 0 \n");
    ASSERT_EQ(sb.run("bbipc", {"send", "1000", "-7", "--hex", "00FF10"}), 0);
    ASSERT_EQ(sb.run("bbipc", {"recv", "1000", "--timeout", "1"}, &out), 0);
    EXPECT_EQ(out, "-7 3 00ff10\n");
    // Nothing left: a timeout with no message exits 1 and prints nothing.
    EXPECT_EQ(sb.run("bbipc", {"recv", "1000", "--timeout", "0.2"}, &out), 1);
    EXPECT_EQ(out, "");
}

TEST(Ipc, BbipcPlacesPayloadBytes)
{
    Sandbox sb(false);
    struct Case {
        std::vector<std::string> args;
        int length;
        std::string hex;  // the first `length` payload bytes
    };
    // --int OFFSET:VALUE writes four bytes, lowest first; --str OFFSET:TEXT writes the text and a
    // zero byte. The length is the end of the furthest placement with gaps read as zero, unless
    // --len sets it. In the case with 8:258, aa stands at 0, x (78) and its zero at 1 and 2, and
    // 258 as 02 01 00 00 at 8 to 11, which gives length 12.
    const std::vector<Case> cases = {
        {{}, 0, ""},
        {{"--hex", "0102ff"}, 3, "0102ff"},
        {{"--int", "0:1"}, 4, "01000000"},
        {{"--int", "4:-2"}, 8, "00000000feffffff"},
        {{"--int", "0:0xffffffff"}, 4, "ffffffff"},
        {{"--str", "2:AB"}, 5, "0000414200"},
        {{"--hex", "aa", "--int", "8:258", "--str", "1:x"}, 12, "aa7800000000000002010000"},
        // Later placements overwrite earlier ones, and the hex comes first.
        {{"--str", "0:abcd", "--int", "2:0", "--hex", "ffffffffffff"}, 6, "616200000000"},
        {{"--int", "0:7", "--len", "10"}, 10, "07000000000000000000"},
        {{"--hex", "ff", "--len", "0"}, 0, ""},
        {{"--str", "795:last"}, 800, std::string(795 * 2, '0') + "6c61737400"},
    };
    int id = 0;
    for (const Case& c : cases) {
        std::vector<std::string> args = {"send", "2000", std::to_string(++id)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string out;
        ASSERT_EQ(sb.run("bbipc", args, &out), 0) << out;
        IPC_MSG m;
        ASSERT_GT(IPCMessageReceiveTimed(&m, IPC_MSG_TYPE_VELMO, 5000), 0) << "case " << id;
        EXPECT_EQ(m.type, IPC_MSG_TYPE_VELMO);
        EXPECT_EQ(m.id, id);
        EXPECT_EQ(m.length, c.length) << "case " << id;
        EXPECT_EQ(Hex(m.payload, m.length), c.hex) << "case " << id;
    }
}

TEST(Ipc, BbipcRejectsBadArgumentsAndSendsNothing)
{
    Sandbox sb(false);
    // Some entries lie one step past a limit of the 800 payload bytes: an int at 797 would end at
    // 801, and "abcd" at 796 needs 5 bytes with its zero and also ends at 801. 4294967296 is one
    // more than 0xffffffff, the largest value a four byte int can carry.
    const std::vector<std::vector<std::string>> bad = {
        {"send"},
        {"send", "2000"},
        {"send", "0", "1"},
        {"send", "x", "1"},
        {"send", "2000", "1x"},
        {"send", "2000", "1", "--hex", "abc"},
        {"send", "2000", "1", "--hex", "zz"},
        {"send", "2000", "1", "--int", "797:1"},
        {"send", "2000", "1", "--int", "5"},
        {"send", "2000", "1", "--int", "0:4294967296"},
        {"send", "2000", "1", "--str", "796:abcd"},
        {"send", "2000", "1", "--str", "-1:a"},
        {"send", "2000", "1", "--len", "801"},
        {"send", "2000", "1", "--len"},
        {"send", "2000", "1", "--bogus", "1"},
        {"recv", "2000", "--timeout", "soon"},
        {"recv", "2000", "--count", "-1"},
        {"frobnicate"},
    };
    for (const auto& args : bad) {
        std::string out;
        EXPECT_EQ(sb.run("bbipc", args, &out), 2) << args.size() << " args: " << out;
    }
    // The count is -1 while no queue exists and 0 for an empty one. Either shows that nothing was
    // sent.
    EXPECT_LE(IPCMessageCount(IPC_MSG_TYPE_VELMO), 0);
}

TEST(Ipc, EmptyQueueReturnsWithoutMessage)
{
    Sandbox sb(false);
    IPC_MSG m;
    // Waiting even once per call would take 20 s.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) ASSERT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_QUONTA, 1), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(IPCMessageReceiveTimed(&m, IPC_MSG_TYPE_QUONTA, 50), 0);
    EXPECT_EQ(IPCMessageReceiveBlocked(&m, IPC_MSG_TYPE_QUONTA), 0);
    // And a message that comes while a receiver waits is taken.
    std::thread late([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        IPC_MSG x = Make(IPC_MSG_TYPE_QUONTA, 42);
        IPCMessageSend(&x);
    });
    int got = 0;
    // A blocked receive gives up after a while and returns 0, so it is repeated, up to five times.
    // The test then does not depend on the late message falling within one single wait.
    for (int i = 0; i < 5 && got <= 0; ++i) got = IPCMessageReceiveBlocked(&m, IPC_MSG_TYPE_QUONTA);
    late.join();
    ASSERT_GT(got, 0);
    EXPECT_EQ(m.id, 42);
}

// A fatal-signal handler's send: through a queue prepared beforehand only.
std::atomic<int> g_signalSent{0};
// The result goes into an atomic and is checked once raise() has returned, since gtest's checks do
// not belong in a signal handler.
void SendFromHandler(int)
{
    IPC_MSG m = Make(IPC_MSG_TYPE_TARSK, 1141);
    g_signalSent = IPCMessageSendFromSignal(&m);
}

TEST(Ipc, SignalSendGoesThroughAPreparedQueueOnly)
{
    Sandbox sb(false);
    IPC_MSG m = Make(IPC_MSG_TYPE_CONNECT, 9001);
    EXPECT_EQ(IPCMessageSendFromSignal(&m), -1);
    EXPECT_EQ(IPCMessageCount(IPC_MSG_TYPE_CONNECT), -1) << "nothing made";
    ASSERT_EQ(IPCMessagePrepareSignalSend(IPC_MSG_TYPE_TARSK), 1);
    struct sigaction sa {};
    sa.sa_handler = SendFromHandler;
    sigaction(SIGUSR1, &sa, nullptr);
    raise(SIGUSR1);
    signal(SIGUSR1, SIG_DFL);
    EXPECT_EQ(g_signalSent.load(), 1);
    IPC_MSG got;
    ASSERT_GT(IPCMessageReceiveTimed(&got, IPC_MSG_TYPE_TARSK, 2000), 0);
    EXPECT_EQ(got.id, 1141);
}

TEST(Ipc, SandboxesNeverSeeEachOthersMessages)
{
    Sandbox a(false);
    Sandbox b(false);
    for (int type : {1000, 2000, 3000, 4000, 5000, 7000, 8000, 9000}) {
        BBSetRoot(a.root());
        const key_t ka = IPCMessageKey(type);
        BBSetRoot(b.root());
        const key_t kb = IPCMessageKey(type);
        EXPECT_NE(ka, kb) << type;
        // With IPC_PRIVATE as the key, msgget makes a new queue on each call, so two programs
        // could not meet on it.
        EXPECT_NE(ka, IPC_PRIVATE);
    }

    ASSERT_EQ(a.run("bbipc", {"send", "4000", "11"}), 0);
    std::string out;
    EXPECT_EQ(b.run("bbipc", {"recv", "4000", "--timeout", "0.3"}, &out), 1);
    EXPECT_EQ(out, "");
    ASSERT_EQ(a.run("bbipc", {"recv", "4000", "--timeout", "1"}, &out), 0);
    EXPECT_EQ(out, "11 0 \n");

    // The same process moving between roots follows BB_ROOT.
    BBSetRoot(a.root());
    IPC_MSG m = Make(IPC_MSG_TYPE_QUONTA, 12);
    ASSERT_EQ(IPCMessageSend(&m), 1);
    BBSetRoot(b.root());
    EXPECT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_QUONTA, 1), 0);
    // Under b there is nothing to drop. The record sent under a is still pending here, and the
    // read after the switch back proves that this clear did not reach it.
    EXPECT_EQ(IPCMessageClear(0), 0);
    BBSetRoot(a.root());
    ASSERT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_QUONTA, 1), 1);
    EXPECT_EQ(m.id, 12);
}

TEST(Ipc, FullQueueDropsQuietlyAndOtherTypesStillFlow)
{
    Sandbox sb(false);
    int sent = 0;
    IPC_MSG m;
    // The ids count up from 0, so each equals the record's place in the queue. The loop ends on
    // the first refused send, which leaves `sent` as the number stored; the refused record is the
    // first of the drops reported later.
    for (; sent < 100000; ++sent) {
        m = Make(IPC_MSG_TYPE_WIFI, sent);
        if (IPCMessageSend(&m) <= 0) break;
    }
    ASSERT_LT(sent, 100000) << "the queue never filled";
    ASSERT_GE(sent, 20);
    EXPECT_EQ(IPCMessageCount(IPC_MSG_TYPE_WIFI), sent);

    // Sending on while it is full neither blocks nor floods the log.
    testing::internal::CaptureStdout();
    for (int i = 0; i < 200; ++i) {
        m = Make(IPC_MSG_TYPE_WIFI, 100000 + i);
        EXPECT_LT(IPCMessageSend(&m), 0);
    }
    const std::string log = testing::internal::GetCapturedStdout();
    size_t lines = 0;
    for (char c : log) lines += c == '\n';
    EXPECT_LE(lines, 1u) << log;

    IPC_MSG other = Make(IPC_MSG_TYPE_QUONTA, 7);
    ASSERT_EQ(IPCMessageSend(&other), 1);
    ASSERT_EQ(IPCMessageReceive(&other, IPC_MSG_TYPE_QUONTA, 1), 1);
    EXPECT_EQ(other.id, 7);

    // The queued ones are intact and in order; once read, the queue takes
    // messages again and says how many it lost.
    ASSERT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_WIFI, 1), 1);
    EXPECT_EQ(m.id, 0);
    testing::internal::CaptureStdout();
    m = Make(IPC_MSG_TYPE_WIFI, 555);
    EXPECT_EQ(IPCMessageSend(&m), 1);
    const std::string again = testing::internal::GetCapturedStdout();
    // The 200 refused sends and the one that ended the filling make 201. The first send that
    // succeeds again reports them.
    EXPECT_NE(again.find("201 dropped"), std::string::npos) << again;
    for (int i = 1; i < sent; ++i) {
        ASSERT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_WIFI, 1), 1);
        ASSERT_EQ(m.id, i);
    }
    ASSERT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_WIFI, 1), 1);
    EXPECT_EQ(m.id, 555);
}

TEST(Ipc, ClearDropsEveryPendingMessage)
{
    Sandbox sb(false);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(sb.run("bbipc", {"send", "4000", std::to_string(i)}), 0);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(sb.run("bbipc", {"send", "1000", std::to_string(i)}), 0);
    EXPECT_EQ(IPCMessageClear(0), 5);
    IPC_MSG m;
    EXPECT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_QUONTA, 1), 0);
    EXPECT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_TARSK, 1), 0);
    // What is sent afterwards is delivered.
    m = Make(IPC_MSG_TYPE_QUONTA, 9);
    ASSERT_EQ(IPCMessageSend(&m), 1);
    ASSERT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_QUONTA, 1), 1);
    EXPECT_EQ(m.id, 9);
}

TEST(Ipc, QueueRemovedByAnotherProcessIsMadeAgain)
{
    Sandbox sb(false);
    IPC_MSG m = Make(IPC_MSG_TYPE_QUONTA, 1);
    ASSERT_EQ(IPCMessageSend(&m), 1);  // this process now knows the queue
    std::atomic<int> result{99};
    std::thread waiter([&] {
        IPC_MSG x;
        IPCMessageReceive(&x, IPC_MSG_TYPE_TARSK, 1);
        result = IPCMessageReceiveBlocked(&x, IPC_MSG_TYPE_TARSK);
    });
    // Gives the waiter time to enter its blocked receive, so that the removal comes while it
    // waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(sb.run("bbipc", {"remove"}), 0);
    waiter.join();
    // Zero and negative both pass, as the wait may end in an error or run out. What counts is that
    // the waiter returns without a message; the start value 99 would fail here.
    EXPECT_LE(result.load(), 0);
    EXPECT_EQ(IPCMessageCount(IPC_MSG_TYPE_QUONTA), -1);

    // This process had used the queue that was removed. The send must make a new one under the
    // same key, because the tool, a separate process, has to find the record there.
    m = Make(IPC_MSG_TYPE_QUONTA, 2);
    ASSERT_EQ(IPCMessageSend(&m), 1);
    std::string out;
    ASSERT_EQ(sb.run("bbipc", {"recv", "4000", "--timeout", "1"}, &out), 0);
    EXPECT_EQ(out, "2 0 \n");
}

TEST(Ipc, NoQueueIsLeftForASandboxThatIsGone)
{
    Sandbox sb(false);
    const std::string gone = sb.root() + "/gone";
    BBSetRoot(gone);
    IPC_MSG m = Make(IPC_MSG_TYPE_QUONTA, 1);
    EXPECT_LT(IPCMessageSend(&m), 0);
    EXPECT_LT(IPCMessageReceive(&m, IPC_MSG_TYPE_QUONTA, 1), 0);
    // Without IPC_CREAT msgget only looks the key up, so its failure shows that neither call above
    // left a queue behind.
    EXPECT_LT(msgget(IPCMessageKey(IPC_MSG_TYPE_QUONTA), 0600), 0);
    // Once it exists the queues work, under the same key as its real path.
    ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
    m = Make(IPC_MSG_TYPE_QUONTA, 2);
    ASSERT_EQ(IPCMessageSend(&m), 1);
    // The same directory, spelled with a detour and a trailing slash. The key must not depend on
    // the spelling, or the record just sent would not be found.
    const std::string other = sb.root() + "/gone/../gone/";
    BBSetRoot(other);
    ASSERT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_QUONTA, 1), 1);
    EXPECT_EQ(m.id, 2);
    EXPECT_EQ(IPCMessageRemove(), 1);
}

TEST(Ipc, MalformedRecordsArriveMendedOrNotAtAll)
{
    Sandbox sb(false);
    const int q = msgget(IPCMessageKey(IPC_MSG_TYPE_QUONTA), 0600 | IPC_CREAT);
    ASSERT_GE(q, 0);
    // msgsnd wants a long type in front of the data and a byte count that leaves this long out. A
    // count of 8 therefore means eight bytes of the record itself.
    struct {
        long mtype;
        IPC_MSG rec;
    } w;
    auto raw = [&](int id, int length, size_t bytes) {
        std::memset(&w, 0, sizeof w);
        w.mtype = 1;
        w.rec.type = IPC_MSG_TYPE_QUONTA;
        w.rec.id = id;
        w.rec.length = length;
        std::memset(w.rec.payload, 0xab, sizeof w.rec.payload);
        ASSERT_EQ(msgsnd(q, &w, bytes, IPC_NOWAIT), 0);
    };
    raw(1, 0, 8);                  // shorter than the header: dropped
    raw(2, 500, 12 + 10);          // claims more than came
    raw(3, -5, sizeof(IPC_MSG));   // negative
    raw(4, 900, sizeof(IPC_MSG));  // beyond the payload
    raw(5, 800, sizeof(IPC_MSG));  // the largest valid one

    struct Want {
        int id;
        int length;
    };
    // Id 1 is not in the list: a single receive has to step past the dropped record and return id
    // 2. Lengths are brought to what is there: 500 becomes the 10 bytes that followed the 12 of
    // the header, -5 becomes 0 and 900 becomes 800.
    for (const Want& want : {Want{2, 10}, Want{3, 0}, Want{4, 800}, Want{5, 800}}) {
        IPC_MSG m;
        ASSERT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_QUONTA, 1), 1);
        EXPECT_EQ(m.id, want.id);
        EXPECT_EQ(m.length, want.length);
        if (want.id == 2) {
            EXPECT_EQ(m.payload[9], 0xab);
            EXPECT_EQ(m.payload[10], 0) << "bytes that never came read as zero";
        }
    }
    IPC_MSG m;
    EXPECT_EQ(IPCMessageReceive(&m, IPC_MSG_TYPE_QUONTA, 1), 0);
}

TEST(Ipc, ConcurrentSendersKeepTheirOwnOrder)
{
    Sandbox sb(false);
    constexpr int kThreads = 4, kEach = 300;
    std::vector<std::vector<int>> seen(kThreads);
    // `seen` needs no lock, as this thread alone fills it and the test reads it after the join.
    // Ten waits without a message end the loop, so lost records show as a short list and not as a
    // hang.
    std::thread receiver([&] {
        int total = 0, idle = 0;
        while (total < kThreads * kEach && idle < 10) {
            IPC_MSG m;
            if (IPCMessageReceiveBlocked(&m, IPC_MSG_TYPE_TARSK) <= 0) {
                ++idle;
                continue;
            }
            // The id holds the sender and the place: 20017 is sender 2, record 17. With 300
            // records each the place stays below 10000.
            seen[size_t(m.id / 10000)].push_back(m.id % 10000);
            ++total;
        }
    });
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                IPC_MSG m = Make(IPC_MSG_TYPE_TARSK, t * 10000 + i);
                EXPECT_EQ(SendWaiting(&m), 1);
            }
        });
    }
    for (auto& s : senders) s.join();
    receiver.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[size_t(t)].size(), size_t(kEach)) << "sender " << t;
        for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[size_t(t)][size_t(i)], i) << "sender " << t;
    }
    Drain(IPC_MSG_TYPE_TARSK);
}

}  // namespace
