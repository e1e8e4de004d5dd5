/*
 * Test doubles for the app's platform ports, which record what the app asks for in containers that
 * the tests read. Callbacks are posted to a ManualLoop instead of being called directly, so the
 * app hears nothing until a test runs the loop. Requests for secrets, web replies and images wait
 * in lists: the test picks an answer, often by the request's index, and then runs the loop to
 * deliver it. Effects work alike, with settle doing both steps for those played so far.
 */
#include "FakePlatform.h"

namespace vantor::fakes {

// Also runs tasks that are posted by the tasks it runs, so a task that keeps posting itself would
// never let it return.
int ManualLoop::runAll()
{
    int ran = 0;
    while (runOne()) ++ran;
    return ran;
}

bool ManualLoop::runOne()
{
    if (tasks_.empty()) return false;
    // Moved out and popped before the call, so the task may post more work or run the loop itself
    // without meeting its own entry again.
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    task();
    return true;
}

bool FakeScreen::isVisible(std::string_view c) const
{
    const auto it = visible.find(c);
    return it != visible.end() && it->second;
}

void FakeScreen::setImage(std::string_view c, const collage::Image& img)
{
    // Keeps the latest image per control, while imageSets counts each call, even one that sets the
    // same image again.
    image[std::string(c)] = img;
    ++imageSets;
}

// Logs the request even for a control without an image, so a test can prove that no capture was
// tried.
collage::Image FakeScreen::capture(std::string_view c)
{
    captures.emplace_back(c);
    const auto it = image.find(c);
    return it == image.end() ? collage::Image{} : it->second;
}

std::string FakeScreen::get(const std::map<std::string, std::string, std::less<>>& m, std::string_view c) const
{
    const auto it = m.find(c);
    return it == m.end() ? std::string{} : it->second;
}

// Records the name and nothing else; the listener hears of it once start and end are called, by
// settle or by the test.
void FakeEffects::play(std::string_view effect)
{
    played.emplace_back(effect);
}

void FakeEffects::start(std::string_view effect)
{
    // The name is copied because the view may be gone when the task runs. The listener is looked
    // up at that later moment too.
    loop_.post([this, name = std::string(effect)] {
        if (listener_) listener_->effectStarted(name);
    });
}

void FakeEffects::end(std::string_view effect)
{
    loop_.post([this, name = std::string(effect)] {
        if (listener_) listener_->effectEnded(name);
    });
}

// settled_ remembers how far earlier calls got, so each entry of played is started and ended once
// here. If ending "moreOut" makes the app play "tipIn", played has grown past settled_ and the
// outer loop goes round again.
void FakeEffects::settle()
{
    // Effects played while settling (an end handler that plays another) settle too.
    do {
        while (settled_ < played.size()) {
            const std::string name = played[settled_++];
            start(name);
            end(name);
        }
        loop_.runAll();
    } while (settled_ < played.size());
}

// Counts since the fake was made, whether or not the effects have ended, so tests compare two
// readings.
int FakeEffects::count(std::string_view effect) const
{
    int n = 0;
    for (const std::string& p : played) n += p == effect ? 1 : 0;
    return n;
}

std::optional<std::string> FakeSettings::read(std::string_view key) const
{
    const auto it = values.find(key);
    // A missing key gives nullopt, which differs from a key stored with an empty value.
    if (it == values.end()) return std::nullopt;
    return it->second;
}

void FakeSettings::write(std::string_view key, std::string_view value)
{
    values[std::string(key)] = value;
    log.push_back("write " + std::string(key) + "=" + std::string(value));
}

void FakeSettings::remove(std::string_view key)
{
    values.erase(std::string(key));
    log.push_back("remove " + std::string(key));
}

bool FakeSettings::flush()
{
    // A snapshot of the whole map: writes made after it show in values but not in flushed until
    // the next flush.
    flushed = values;
    log.emplace_back("flush");
    return true;
}

void FakeSecrets::read(std::string_view key, std::function<void(platform::SecretResult)> done)
{
    log.push_back("read " + std::string(key));
    // Looks the value up now but still delivers it through the loop. Such a read overtakes the
    // queue, so it does not see a write that answerAll has yet to carry out.
    if (answerReadsAtOnce) {
        platform::SecretResult result;
        if (const auto it = values.find(std::string(key)); it != values.end()) result.value = it->second;
        loop_.post([done = std::move(done), result] { done(result); });
        return;
    }
    ops_.push_back({Op::Read, std::string(key), {}, std::move(done)});
}

void FakeSecrets::write(std::string_view key, std::string_view value, std::function<void(platform::SecretResult)> done)
{
    log.push_back("write " + std::string(key) + "=" + std::string(value));
    // The value reaches the store when answerAll reports Ok; until then a test can see it in the
    // log alone.
    ops_.push_back({Op::Write, std::string(key), std::string(value), std::move(done)});
}

void FakeSecrets::remove(std::string_view key, std::function<void(platform::SecretResult)> done)
{
    log.push_back("remove " + std::string(key));
    ops_.push_back({Op::Remove, std::string(key), {}, std::move(done)});
}

// Works in the order of the requests, so a read queued after a write of the same key gets the new
// value. With a status other than Ok the store stays as it was. Requests made by the callbacks
// come later, when the loop runs, and need another call.
void FakeSecrets::answerAll(platform::SecretStatus status)
{
    while (!ops_.empty()) {
        Op op = std::move(ops_.front());
        ops_.pop_front();
        platform::SecretResult result;
        result.status = status;
        if (status == platform::SecretStatus::Ok) {
            if (op.kind == Op::Write) values[op.key] = op.value;
            if (op.kind == Op::Remove) values.erase(op.key);
            if (op.kind == Op::Read) {
                if (const auto it = values.find(op.key); it != values.end()) result.value = it->second;
            }
        }
        loop_.post([done = std::move(op.done), result] { done(result); });
    }
}

void FakeHttp::send(platform::HttpRequest request, std::function<void(platform::HttpResponse)> done)
{
    sent.push_back({std::move(request), std::move(done), false});
}

void FakeHttp::reply(std::size_t index, platform::HttpResponse response)
{
    // The index is the order of sending, from 0; at() throws for a request that was never sent.
    Sent& s = sent.at(index);
    s.answered = true;
    // The callback is copied, not moved, so the record in sent stays whole.
    loop_.post([done = s.done, response = std::move(response)] { done(response); });
}

void FakeHttp::replyJson(std::size_t index, int status, std::string body)
{
    platform::HttpResponse response;
    response.status = status;
    response.headers = {{"Content-Type", "application/json"}};
    response.body = std::move(body);
    reply(index, std::move(response));
}

void FakeHttp::fail(std::size_t index, platform::HttpResponse::Outcome outcome)
{
    platform::HttpResponse response;
    response.outcome = outcome;
    response.error = "fake failure";
    reply(index, std::move(response));
}

void FakeImageLoader::load(const std::string& url, int keepSide, platform::ImageReplies replies)
{
    asked.push_back({url, std::move(replies), false, keepSide});
}

namespace {

platform::ImageLoad loaded(collage::Image image)
{
    platform::ImageLoad load;
    load.ok = true;
    load.image = std::move(image);
    return load;
}

platform::ImageLoad failed()
{
    platform::ImageLoad load;
    load.error = "fake failure";
    return load;
}

}  // namespace

void FakeImageLoader::succeed(std::size_t index, collage::Image image)
{
    Asked& a = asked.at(index);
    a.answered = true;
    // Both callbacks run in one task, with arrived first, so no other task gets between them. Use
    // arrive and then decode to test that gap.
    loop_.post([replies = a.replies, load = loaded(std::move(image))] {
        replies.arrived();
        replies.done(load);
    });
}

void FakeImageLoader::succeedKeeping(std::size_t index, collage::Image image)
{
    Asked& a = asked.at(index);
    a.answered = true;
    platform::ImageLoad load = loaded(image);
    // The index makes the key unique: request 3 is kept as "reply 3". The side comes from the
    // request itself.
    load.kept = {std::make_shared<const std::string>("reply " + std::to_string(index)), a.keepSide};
    // Must come before load is moved into the task below, since the key is read from it.
    keptImages[*load.kept.bytes] = std::move(image);
    loop_.post([replies = a.replies, load = std::move(load)] {
        replies.arrived();
        replies.done(load);
    });
}

collage::Image FakeImageLoader::decodeAgain(const platform::KeptReply& kept)
{
    // Counts each attempt, including those that find nothing and return an empty image.
    ++decodedAgain;
    const auto found = kept.bytes ? keptImages.find(*kept.bytes) : keptImages.end();
    return found == keptImages.end() ? collage::Image{} : found->second.clone();  // pixels of its own, as a decode
}

void FakeImageLoader::fail(std::size_t index)
{
    Asked& a = asked.at(index);
    a.answered = true;
    // Reports failure without calling arrived, as for a reply that never came.
    loop_.post([done = a.replies.done] { done(failed()); });
}

void FakeImageLoader::arrive(std::size_t index)
{
    // Leaves answered unset: the reply is in, but the request still counts as unanswered until it
    // is decoded or fails.
    loop_.post([arrived = asked.at(index).replies.arrived] { arrived(); });
}

void FakeImageLoader::decode(std::size_t index, collage::Image image)
{
    Asked& a = asked.at(index);
    a.answered = true;
    loop_.post([done = a.replies.done, load = loaded(std::move(image))] { done(load); });
}

void FakeImageLoader::decodeFails(std::size_t index)
{
    Asked& a = asked.at(index);
    a.answered = true;
    loop_.post([done = a.replies.done] { done(failed()); });
}

std::size_t FakeImageLoader::unanswered() const
{
    std::size_t n = 0;
    for (const Asked& a : asked) n += a.answered ? 0 : 1;
    return n;
}

void FakeSignInView::open(const platform::Viewport& vp, std::function<void(const std::string&)> onTitle)
{
    isOpen = true;
    ++opened;
    viewport = vp;
    onTitle_ = std::move(onTitle);
}

void FakeSignInView::dispose()
{
    isOpen = false;
    ++disposed;
}

void FakeSignInView::showTitle(std::string title)
{
    loop_.post([this, title = std::move(title)] {
        // Checked when the task runs: a title posted before dispose but delivered after it is
        // dropped, although the callback is still stored.
        if (isOpen && onTitle_) onTitle_(title);
    });
}

void FakeSignInView::abort(Abort why)
{
    loop_.post([this, why] {
        if (isOpen && onAbort_) onAbort_(why);
    });
}

bool FakeRatingPrompt::create(const std::string& id, const platform::RatingTexts& texts)
{
    createdId = id;
    createdTexts = texts;
    return createOk;
}

std::vector<std::uint8_t> FakeRandom::bytes(std::size_t count)
{
    std::vector<std::uint8_t> out(count);
    // Predictable bytes that carry on between calls: with next at 5, three bytes are 5, 6, 7 and
    // the following call starts at 8.
    for (auto& b : out) b = next++;
    return out;
}

}  // namespace vantor::fakes
