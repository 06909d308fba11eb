#include "engine/text/text_shaping_ahead.h"

#include <chrono>

namespace jrx::report {
namespace {

constexpr size_t kBatch = 32;
// A job waits this long for more texts before it gives its worker back:
// texts are asked a few dozen at a time while rows are worked out, and
// waking a waiting job costs far less than starting another.
constexpr std::chrono::milliseconds kIdle(20);

} // namespace

// A text's state is its own lock: whoever moves it from Asked owns it, the
// owner to shape it itself (TakenBack), a job to shape it (Shaping, then
// Shaped, after which `shaped` is the owner's to take).
struct ShapingAhead::Job {
    enum State : int { Asked, Shaping, Shaped, TakenBack };

    explicit Job(const TextItem& item) : item(item) { }
    // The last holder releases a layout nobody took.
    ~Job() { release(shaped); }

    bool takeBack()
    {
        int asked = Asked;
        return state.compare_exchange_strong(asked, TakenBack, std::memory_order_acq_rel);
    }

    const TextItem item;
    ShapedText shaped;
    std::atomic<int> state{Asked};
};

ShapingAhead::ShapingAhead(size_t shapers) : m_maps(shapers), m_busy(shapers, false)
{
}

ShapingAhead::~ShapingAhead()
{
    {
        const std::lock_guard lock(m_mutex);
        for (const std::shared_ptr<Job>& job : m_queue)
            job->takeBack();
        m_stopping = true;
    }
    m_askedMore.notify_all();
    m_jobs.cancel();
}

void ShapingAhead::start(const std::vector<FontSpec>& fonts)
{
    if (!m_fonts.empty() || fonts.empty())
        return;
    m_fonts = fonts;
    for (const FontSpec& f : m_fonts)
        m_faces.insert(FaceKey(f));
    std::vector<size_t> freed;
    {
        const std::lock_guard lock(m_mutex);
        freed = takeFreeSlots();
    }
    startJobs(freed); // with nothing queued yet, the slots' first jobs find their faces
}

void ShapingAhead::ask(const LayoutKey& key, const TextItem& item)
{
    auto job = std::make_shared<Job>(item);
    m_asked.insert(key, job);
    m_batch.push_back(std::move(job));
    if (m_batch.size() >= kBatch)
        handOver();
}

void ShapingAhead::handOver()
{
    if (m_batch.empty())
        return;
    // One turn of the lock: the jobs that shape wake up to take it too. The
    // jobs that wait are woken only when the queue was empty: otherwise
    // they are at work and find these texts after the others.
    bool wake = false;
    std::vector<size_t> freed;
    {
        const std::lock_guard lock(m_mutex);
        wake = m_queue.empty() && m_idle > 0;
        m_queue.insert(m_queue.end(), std::make_move_iterator(m_batch.begin()), std::make_move_iterator(m_batch.end()));
        freed = takeFreeSlots();
    }
    m_batch.clear();
    if (wake)
        m_askedMore.notify_all();
    startJobs(freed);
}

std::vector<size_t> ShapingAhead::takeFreeSlots()
{
    std::vector<size_t> freed;
    for (size_t slot = 0; slot < m_busy.size(); ++slot)
        if (!m_busy[slot]) {
            m_busy[slot] = true;
            freed.push_back(slot);
        }
    return freed;
}

void ShapingAhead::startJobs(const std::vector<size_t>& freed)
{
    for (const size_t slot : freed)
        m_jobs.run([this, slot] { shape(slot); });
}

// One slot's job: its map first (the fonts' faces found in it), then the
// texts in the order asked, until none comes for a while.
void ShapingAhead::shape(size_t slot)
{
    if (!m_maps[slot]) {
        auto map = std::make_unique<FontMap>();
        const std::lock_guard use(map->lock());
        for (const FontSpec& f : m_fonts)
            map->findFace(f);
        m_maps[slot] = std::move(map);
    }
    FontMap& own = *m_maps[slot];
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(m_mutex);
            ++m_idle;
            const bool asked = m_askedMore.wait_for(lock, kIdle, [this] { return m_stopping || !m_queue.empty(); });
            --m_idle;
            if (!asked || m_stopping) {
                m_busy[slot] = false;
                return;
            }
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        int asked = Job::Asked;
        if (!job->state.compare_exchange_strong(asked, Job::Shaping, std::memory_order_acq_rel))
            continue; // taken back
        // Measured here, once: what the owner asks later reads these
        // measures and shapes nothing on this map.
        job->shaped = shapeIn(own, job->item, true);
        job->state.store(Job::Shaped, std::memory_order_release);
        job->state.notify_all();
    }
}

ShapedText ShapingAhead::take(const LayoutKey& key)
{
    const std::shared_ptr<Job> job = m_asked.take(key);
    if (!job)
        return {};
    handOver();
    if (job->takeBack())
        return {};
    job->state.wait(Job::Shaping, std::memory_order_acquire);
    return std::exchange(job->shaped, ShapedText());
}

void ShapingAhead::forget()
{
    for (const std::shared_ptr<Job>& job : std::as_const(m_asked))
        job->takeBack();
    m_asked.clear();
    m_batch.clear();
}

} // namespace jrx::report
