// A filter chain of FFmpeg's libavfilter for the anchors: buffer -> filters -> buffersink, one
// thread, fed the same picture again and again.
#pragma once

#include <cstdint>  // before FFmpeg's headers, which need its UINT64_C in C++

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <string>
#include <vector>

namespace bench {

// One filter of a chain: its name and its options as avfilter_graph_create_filter takes them.
struct FilterStep {
    const char* filter;
    std::string options;
};

// buffer -> the filters in order -> buffersink on frames of one size and pixel format; the output
// frames come from the filters' own pools.
class FilterGraph {
public:
    FilterGraph(int width, int height, AVPixelFormat format, std::vector<FilterStep> steps);
    FilterGraph(int width, int height, AVPixelFormat format, const char* filter,
                std::string options);
    ~FilterGraph();
    FilterGraph(const FilterGraph&) = delete;
    FilterGraph& operator=(const FilterGraph&) = delete;

    // A new graph.
    void Restart();

    // Hands the filters `picture` as their next input frame (a new reference, not a copy);
    // `last` ends the input after it.
    bool Feed(const AVFrame* picture, bool last = false);

    // The chain's next output frame, or null.
    const AVFrame* Take();

private:
    int m_width;
    int m_height;
    AVPixelFormat m_format;
    std::vector<FilterStep> m_steps;
    AVFrame* m_output;
    AVFilterGraph* m_graph = nullptr;
    AVFilterContext* m_source = nullptr;
    AVFilterContext* m_sink = nullptr;
    std::int64_t m_pts = 0;
};

}  // namespace bench
