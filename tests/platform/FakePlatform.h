#pragma once
// Fakes of every port, for the logic's unit tests. Each records what the logic asked; every
// answer is posted to the manual event queue only when the test delivers it, never inside the
// call that asked, as the real ports do.
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace vantor::fakes {

// A manual run-to-completion queue: a task posted while another runs waits its turn.
class ManualLoop final : public platform::EventLoop {
public:
    void post(std::function<void()> task) override { tasks_.push_back(std::move(task)); }
    // Runs queued tasks, including those they post, until the queue is empty. Returns how many ran.
    int runAll();
    bool runOne();
    std::size_t pending() const { return tasks_.size(); }

private:
    std::deque<std::function<void()>> tasks_;
};

// The screen's controls as plain maps; isVisible answers from what the logic set.
class FakeScreen final : public platform::Screen {
public:
    void setText(std::string_view c, std::string_view t) override { text[std::string(c)] = t; }
    void setTextColor(std::string_view c, std::string_view v) override { textColor[std::string(c)] = v; }
    void setBackgroundColor(std::string_view c, std::string_view v) override { background[std::string(c)] = v; }
    void setVisible(std::string_view c, bool v) override { visible[std::string(c)] = v; }
    bool isVisible(std::string_view c) const override;
    void setOpacity(std::string_view c, double v) override { opacity[std::string(c)] = v; }
    void setFontSize(std::string_view c, int v) override { fontSize[std::string(c)] = v; }
    void setImage(std::string_view c, const collage::Image& image) override;
    collage::Image capture(std::string_view c) override;
    platform::Size stageSize() const override { return stage; }
    int preferredScale() const override { return preferred; }
    void setTiles(std::string_view c, std::span<const platform::Tile> t) override
    {
        tiles[std::string(c)].assign(t.begin(), t.end());
    }
    void setLines(std::string_view c, std::span<const platform::ListLine> l) override
    {
        lines[std::string(c)].assign(l.begin(), l.end());
    }

    std::string get(const std::map<std::string, std::string, std::less<>>& m, std::string_view c) const;
    std::string textOf(std::string_view c) const { return get(text, c); }
    std::string textColorOf(std::string_view c) const { return get(textColor, c); }
    std::string backgroundOf(std::string_view c) const { return get(background, c); }

    std::map<std::string, std::string, std::less<>> text, textColor, background;
    std::map<std::string, bool, std::less<>> visible;
    std::map<std::string, double, std::less<>> opacity;
    std::map<std::string, int, std::less<>> fontSize;
    std::map<std::string, collage::Image, std::less<>> image;
    std::map<std::string, std::vector<platform::Tile>, std::less<>> tiles;
    std::map<std::string, std::vector<platform::ListLine>, std::less<>> lines;
    int imageSets = 0;
    std::vector<std::string> captures;
    platform::Size stage{720, 1280};
    int preferred = 0;  // the command line's: no choice of scale
};

// Records every play; a test ends effects when it chooses.
class FakeEffects final : public platform::Effects {
public:
    explicit FakeEffects(ManualLoop& loop) : loop_(loop) {}
    void setListener(platform::EffectListener* listener) override { listener_ = listener; }
    void play(std::string_view effect) override;

    // Posts the start and then the end of every effect played and not yet settled, in order,
    // as the headless command line does; then runs the queue.
    void settle();
    void start(std::string_view effect);  // posts one start notice
    void end(std::string_view effect);    // posts one end notice
    int count(std::string_view effect) const;

    std::vector<std::string> played;

private:
    ManualLoop& loop_;
    platform::EffectListener* listener_ = nullptr;
    std::size_t settled_ = 0;
};

class FakeSettings final : public platform::SettingsStore {
public:
    std::optional<std::string> read(std::string_view key) const override;
    void write(std::string_view key, std::string_view value) override;
    void remove(std::string_view key) override;
    bool flush() override;

    std::map<std::string, std::string, std::less<>> values;   // what the store holds
    std::map<std::string, std::string, std::less<>> flushed;  // what reached the disk
    std::vector<std::string> log;                             // "write style=3", "remove refresh", "flush"
};

// The keychain: operations wait until the test answers them.
class FakeSecrets final : public platform::SecretStore {
public:
    explicit FakeSecrets(ManualLoop& loop) : loop_(loop) {}
    void read(std::string_view key, std::function<void(platform::SecretResult)> done) override;
    void write(std::string_view key, std::string_view value, std::function<void(platform::SecretResult)> done) override;
    void remove(std::string_view key, std::function<void(platform::SecretResult)> done) override;

    // Answers every waiting operation with `status` (Ok applies it to `values`), posted to the loop.
    void answerAll(platform::SecretStatus status = platform::SecretStatus::Ok);
    // Reads are answered from `values` as their own events, without waiting for answerAll (writes
    // and removals still wait): the keychain of a launch whose first read was answered.
    bool answerReadsAtOnce = false;
    std::size_t waiting() const { return ops_.size(); }

    std::map<std::string, std::string, std::less<>> values;
    std::vector<std::string> log;  // "read refresh", "write refresh=...", "remove refresh"

private:
    struct Op {
        enum Kind { Read, Write, Remove } kind;
        std::string key;
        std::string value;
        std::function<void(platform::SecretResult)> done;
    };
    ManualLoop& loop_;
    std::deque<Op> ops_;
};

class FakeHttp final : public platform::Http {
public:
    explicit FakeHttp(ManualLoop& loop) : loop_(loop) {}
    void send(platform::HttpRequest request, std::function<void(platform::HttpResponse)> done) override;

    // Posts the reply of request `index`.
    void reply(std::size_t index, platform::HttpResponse response);
    void replyJson(std::size_t index, int status, std::string body);
    void fail(std::size_t index, platform::HttpResponse::Outcome outcome);

    struct Sent {
        platform::HttpRequest request;
        std::function<void(platform::HttpResponse)> done;
        bool answered = false;
    };
    std::vector<Sent> sent;

private:
    ManualLoop& loop_;
};

class FakeImageLoader final : public platform::ImageLoader {
public:
    explicit FakeImageLoader(ManualLoop& loop) : loop_(loop) {}
    void load(const std::string& url, int keepSide, platform::ImageReplies replies) override;
    void startDownload() override { downloadsStartedAt.push_back(asked.size()); }
    // The image of a reply kept by succeedKeeping, decoded again (counted).
    collage::Image decodeAgain(const platform::KeptReply& kept) override;

    // The reply arrives and decodes at once into `image`.
    void succeed(std::size_t index, collage::Image image);
    // The same, with a reply kept: "reply <index>", which decodeAgain makes into `image` again.
    void succeedKeeping(std::size_t index, collage::Image image);
    // The reply fails: no arrival, only the failure.
    void fail(std::size_t index);
    // The two halves of a reply that decodes: it arrives, and later its decode ends.
    void arrive(std::size_t index);
    void decode(std::size_t index, collage::Image image);
    void decodeFails(std::size_t index);
    std::size_t unanswered() const;

    struct Asked {
        std::string url;
        platform::ImageReplies replies;
        bool answered = false;  // its decoded image or failure was told
        int keepSide = 0;
    };
    std::vector<Asked> asked;
    std::vector<std::size_t> downloadsStartedAt;       // how many loads had been asked at each start of a download
    std::map<std::string, collage::Image> keptImages;  // by kept reply
    int decodedAgain = 0;

private:
    ManualLoop& loop_;
};

class FakeSignInView final : public platform::SignInView {
public:
    explicit FakeSignInView(ManualLoop& loop) : loop_(loop) {}
    void open(const platform::Viewport& viewport, std::function<void(const std::string&)> onTitle) override;
    void setViewport(const platform::Viewport& vp) override
    {
        viewport = vp;
        ++refits;
    }
    void load(const std::string& url) override { loaded.push_back(url); }
    void dispose() override;
    void setOnAbort(std::function<void(Abort)> onAbort) override { onAbort_ = std::move(onAbort); }

    // The view shows a page with this title (posted).
    void showTitle(std::string title);
    // The view ends without an answer (posted).
    void abort(Abort why);

    bool isOpen = false;
    int opened = 0;
    int disposed = 0;
    int refits = 0;
    platform::Viewport viewport;
    std::vector<std::string> loaded;

private:
    ManualLoop& loop_;
    std::function<void(const std::string&)> onTitle_;
    std::function<void(Abort)> onAbort_;
};

class FakeGallery final : public platform::Gallery {
public:
    bool supportsAddImage() const override { return supported; }
    platform::GallerySave addImage(const collage::Image& image) override
    {
        added.push_back(image);
        return outcome;
    }
    bool supported = true;
    platform::GallerySave outcome{platform::GallerySave::Outcome::Saved, "/home/user/Pictures/Vantor+"};
    std::vector<collage::Image> added;
};

class FakeShareSheet final : public platform::ShareSheet {
public:
    bool isOffered() const override { return offered; }
    bool create() override
    {
        ++creates;
        return createOk;
    }
    bool isAvailable() const override { return available; }
    void share(const platform::ShareRequest& request) override { shared.push_back(request); }
    bool offered = true;
    bool createOk = true;
    bool available = true;
    int creates = 0;
    std::vector<platform::ShareRequest> shared;
};

class FakeRatingPrompt final : public platform::RatingPrompt {
public:
    bool isOffered() const override { return offered; }
    bool create(const std::string& id, const platform::RatingTexts& texts) override;
    void setAutoPrompt(bool enabled) override { autoPrompt = enabled; }
    void show(const platform::RatingTexts& texts) override { shown.push_back(texts); }
    bool offered = true;
    bool createOk = true;
    std::optional<std::string> createdId;
    std::optional<platform::RatingTexts> createdTexts;
    std::optional<bool> autoPrompt;
    std::vector<platform::RatingTexts> shown;
};

class FakeBrowser final : public platform::Browser {
public:
    void open(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

// Predictable "random" bytes: each call continues one counting sequence.
class FakeRandom final : public platform::Random {
public:
    std::vector<std::uint8_t> bytes(std::size_t count) override;
    std::uint8_t next = 0;
};

// Records every notice, in order.
class FakeRunListener final : public platform::RunListener {
public:
    void progress(int handled, int total) override { progressed.emplace_back(handled, total); }
    void downloadStarted(const platform::CollagePlan& plan) override { downloads.push_back(plan); }
    void runEnded(const platform::RunEnd& end) override { ended.push_back(end); }
    void signedOut(platform::SignOut how) override { signOuts.push_back(how); }
    void signInNeeded() override { ++signInsNeeded; }
    void messageShown(platform::Message message) override { shown.push_back(message); }
    void cancelOffered(bool offered) override { cancelOffers.push_back(offered); }

    std::vector<std::pair<int, int>> progressed;
    std::vector<platform::CollagePlan> downloads;
    std::vector<platform::RunEnd> ended;
    std::vector<platform::SignOut> signOuts;
    int signInsNeeded = 0;
    std::vector<platform::Message> shown;
    std::vector<bool> cancelOffers;
};

// The lock between processes, taken as its own event; while `heldElsewhere`, another process
// has it, and a taking waits for letGo().
class FakeRefreshLock final : public platform::RefreshLock {
public:
    explicit FakeRefreshLock(ManualLoop& loop) : loop_(loop) {}
    void acquire(std::function<void()> then) override
    {
        ++acquired;
        waiting_ = std::move(then);
        if (!heldElsewhere) letGo();
    }
    void release() override { held = false; }
    // The other process lets go: a waiting taking is answered.
    void letGo()
    {
        heldElsewhere = false;
        if (!waiting_) return;
        loop_.post([this, then = std::move(waiting_)] {
            held = true;
            then();
        });
        waiting_ = nullptr;
    }

    int acquired = 0;
    bool held = false;
    bool heldElsewhere = false;

private:
    ManualLoop& loop_;
    std::function<void()> waiting_;
};

// All the fakes, wired into one Platform.
struct FakePlatform {
    ManualLoop loop;
    FakeScreen screen;
    FakeEffects effects{loop};
    FakeSettings settings;
    FakeSecrets secrets{loop};
    FakeHttp http{loop};
    FakeImageLoader images{loop};
    FakeSignInView signIn{loop};
    FakeGallery gallery;
    FakeShareSheet shareSheet;
    FakeRatingPrompt rating;
    FakeBrowser browser;
    FakeRandom random;
    FakeRunListener runs;
    FakeRefreshLock refreshLock{loop};
    platform::Platform ports{loop,    screen,     effects, settings, secrets, http, images,     signIn,
                             gallery, shareSheet, rating,  browser,  random,  runs, refreshLock};
};

}  // namespace vantor::fakes
