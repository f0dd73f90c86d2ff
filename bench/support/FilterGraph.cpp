/*
 * Builds a linear libavfilter chain from a stored list of steps and pushes pictures through it one
 * at a time. The constructor and later restarts share one build path, which throws when a filter
 * cannot be made or linked. Feed stamps and queues a frame, then Take pulls results; once the
 * input was ended, only Restart makes the chain accept frames again.
 */
#include "FilterGraph.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

#include <stdexcept>
#include <utility>

namespace bench {

// The steps are kept because each Restart builds from them; their filter names are bare pointers,
// so those strings must outlive this object.
FilterGraph::FilterGraph(int width, int height, AVPixelFormat format, std::vector<FilterStep> steps)
    : m_width(width),
      m_height(height),
      m_format(format),
      m_steps(std::move(steps)),
      m_output(av_frame_alloc()) {
    Restart();
}

FilterGraph::FilterGraph(int width, int height, AVPixelFormat format, const char* filter,
                         std::string options)
    : FilterGraph(width, height, format, {FilterStep{filter, std::move(options)}}) {}

FilterGraph::~FilterGraph() {
    avfilter_graph_free(&m_graph);
    av_frame_free(&m_output);
}

void FilterGraph::Restart() {
    // Also frees the old source, sink and filters, which the graph owns; on the first call the
    // pointer is still null and nothing happens.
    avfilter_graph_free(&m_graph);
    m_graph = avfilter_graph_alloc();
    m_graph->nb_threads = 1;
    // With a time base of 1/25, a pts step of 1 is one frame at 25 frames a second.
    const std::string source = "video_size=" + std::to_string(m_width) + "x" +
                               std::to_string(m_height) + ":pix_fmt=" + std::to_string(m_format) +
                               ":time_base=1/25:frame_rate=25/1:pixel_aspect=1/1";
    if (avfilter_graph_create_filter(&m_source, avfilter_get_by_name("buffer"), "in",
                                     source.c_str(), nullptr, m_graph) < 0 ||
        avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                     nullptr, m_graph) < 0)
        throw std::runtime_error("filter graph ends");
    // Two steps link in -> filter0 -> filter1 -> out; with no steps the source feeds the sink
    // directly.
    AVFilterContext* previous = m_source;
    for (std::size_t i = 0; i < m_steps.size(); ++i) {
        AVFilterContext* filter = nullptr;
        const std::string name = "filter" + std::to_string(i);
        if (avfilter_graph_create_filter(&filter, avfilter_get_by_name(m_steps[i].filter),
                                         name.c_str(), m_steps[i].options.c_str(), nullptr,
                                         m_graph) < 0 ||
            avfilter_link(previous, 0, filter, 0) < 0)
            throw std::runtime_error(std::string(m_steps[i].filter) + " graph");
        previous = filter;
    }
    if (avfilter_link(previous, 0, m_sink, 0) < 0 || avfilter_graph_config(m_graph, nullptr) < 0)
        throw std::runtime_error("filter graph");
    m_pts = 0;
}

bool FilterGraph::Feed(const AVFrame* picture, bool last) {
    // The clone shares the pixels but has its own pts, so the caller's const picture stays
    // untouched.
    AVFrame* input = av_frame_clone(picture);
    if (!input) return false;
    input->pts = m_pts++;
    // A null frame marks the end of the stream.
    const bool fed = av_buffersrc_add_frame(m_source, input) >= 0 &&
                     (!last || av_buffersrc_add_frame(m_source, nullptr) >= 0);
    av_frame_free(&input);
    return fed;
}

const AVFrame* FilterGraph::Take() {
    // Drops the previous result, so a frame from Take is valid only until the next call.
    av_frame_unref(m_output);
    // Null covers both "needs more input" and "ended", as well as errors.
    return av_buffersink_get_frame(m_sink, m_output) < 0 ? nullptr : m_output;
}

}  // namespace bench
