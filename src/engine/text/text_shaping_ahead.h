#pragma once

#include "engine/text/text_font_map.h"
#include "engine/text/text_layout_cache.h"
#include "services/base/task_group.h"

#include <QHash>
#include <QSet>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace jrx::report {

// Texts shaped ahead on the process's workers while the rows they belong to
// are worked out: the faces of the texts data bands repeat on every row.
//
// Threads. The owner (the thread holding TextLayouts' lock) asks and takes
// texts; up to `shapers` jobs shape them, each in a font map of its own slot
// (made and set up by the slot's first job, then kept), one text at a time
// under that map's lock. A job ends when no text has come for a while;
// asking more starts jobs for the free slots again. A text no job has
// started when it is needed is taken back, and the owner shapes it where it
// is needed, so nothing ever waits for a worker. Each text's state is an
// atomic of its own, so the owner takes the jobs' lock only to hand texts
// over, a few dozen at a time.
//
// Ownership. Texts asked and not yet taken are the owner's until forgotten;
// a layout taken is the taker's reference. Going, it drops what is still
// queued and waits for the jobs under way.
class ShapingAhead {
public:
    explicit ShapingAhead(size_t shapers);
    ~ShapingAhead();
    ShapingAhead(const ShapingAhead&) = delete;
    ShapingAhead& operator=(const ShapingAhead&) = delete;

    // Owner. Shapes texts in these fonts from now on, and has their faces
    // found in the slots' maps meanwhile; does nothing when started before.
    void start(const std::vector<FontSpec>& fonts);
    // Owner. Whether texts in the face are shaped ahead.
    bool shapesFace(const FaceKey& face) const { return m_faces.contains(face); }
    bool asked(const LayoutKey& key) const { return m_asked.contains(key); }
    qsizetype askedCount() const { return m_asked.size(); }
    // Owner. Asks for the text to be shaped; texts are handed to the jobs a
    // few dozen at a time (waking a worker for every text would cost the
    // owner about as much as shaping it).
    void ask(const LayoutKey& key, const TextItem& item);
    // Owner. The text asked under key, shaped (waited for if a job is at
    // it); a null layout when it was not asked or no job has started on it.
    ShapedText take(const LayoutKey& key);
    // Owner. Drops every text asked and not taken.
    void forget();

private:
    struct Job;
    void handOver();
    std::vector<size_t> takeFreeSlots(); // with m_mutex held: marked busy
    void startJobs(const std::vector<size_t>& freed);
    void shape(size_t slot);

    // Set by start() before any job runs, then only read.
    std::vector<FontSpec> m_fonts;
    // The slots' maps, each touched by its slot's one job at a time (the
    // slot's busy flag hands it on) and made by the first; they outlive
    // every layout made with them.
    std::vector<std::unique_ptr<FontMap>> m_maps;
    // The owner's alone.
    QSet<FaceKey> m_faces;
    QHash<LayoutKey, std::shared_ptr<Job>> m_asked;
    std::vector<std::shared_ptr<Job>> m_batch; // asked, not yet handed over
    std::mutex m_mutex; // guards what follows (a text's own state is atomic)
    std::condition_variable m_askedMore; // texts are queued, or the jobs are to end
    std::deque<std::shared_ptr<Job>> m_queue;
    std::vector<bool> m_busy; // of each slot: a job runs or waits for a worker
    size_t m_idle = 0; // jobs waiting for texts
    bool m_stopping = false;
    TaskGroup m_jobs; // last, so that it ends the jobs before the rest goes
};

} // namespace jrx::report
