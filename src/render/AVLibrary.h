#pragma once

// The video libraries, loaded where a video first needs them rather than
// with the program: they bring some ninety codec libraries along, whose
// loading would otherwise stand between the start and the first frame.
// Their headers give the types; every call goes through av().

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>
#include <vector>

// Every function of the libraries the system calls.
#define TESVARA_AV_FUNCTIONS(F) \
    F(av_channel_layout_default) \
    F(av_channel_layout_uninit) \
    F(av_find_default_stream_index) \
    F(av_frame_alloc) \
    F(av_frame_free) \
    F(av_frame_unref) \
    F(av_free) \
    F(av_freep) \
    F(av_log_set_level) \
    F(av_malloc) \
    F(av_mallocz) \
    F(av_packet_alloc) \
    F(av_packet_free) \
    F(av_packet_make_refcounted) \
    F(av_probe_input_format) \
    F(av_read_frame) \
    F(av_read_pause) \
    F(av_read_play) \
    F(av_seek_frame) \
    F(avcodec_alloc_context3) \
    F(avcodec_find_decoder) \
    F(avcodec_flush_buffers) \
    F(avcodec_free_context) \
    F(avcodec_open2) \
    F(avcodec_parameters_to_context) \
    F(avcodec_receive_frame) \
    F(avcodec_send_packet) \
    F(avformat_alloc_context) \
    F(avformat_close_input) \
    F(avformat_find_stream_info) \
    F(avformat_index_get_entries_count) \
    F(avformat_index_get_entry) \
    F(avformat_open_input) \
    F(avio_alloc_context) \
    F(avio_context_free) \
    F(avio_feof) \
    F(avio_read) \
    F(avio_seek) \
    F(swr_alloc_set_opts2) \
    F(swr_convert) \
    F(swr_free) \
    F(swr_get_out_samples) \
    F(swr_init) \
    F(sws_freeContext) \
    F(sws_getCachedContext) \
    F(sws_scale)

namespace tesvara {

struct AVFunctions {
#define TESVARA_AV_MEMBER(name) decltype(&::name) name = nullptr;
    TESVARA_AV_FUNCTIONS(TESVARA_AV_MEMBER)
#undef TESVARA_AV_MEMBER
};

class AVLibrary {
public:
    // Loads the libraries on the first call, from any thread, and sets them
    // up: nothing of their own logging reaches the output. Answers whether
    // they are there; later calls answer at once.
    static bool load();
    // Why they could not be loaded, in words; empty when they were.
    static std::string error();
    // Whether an earlier call loaded them; loads nothing.
    static bool isLoaded();

    // The file names to load in their place; before the first load.
    static void setFileNamesForTesting(const std::vector<std::string>& names);
};

// The libraries' functions; only once AVLibrary::load() has answered true.
const AVFunctions& av();

} // namespace tesvara
