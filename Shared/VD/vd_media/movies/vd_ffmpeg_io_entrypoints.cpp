// The movie libraries' entry points that Kovo calls, each a small function that loads the
// libraries on its first call and goes on to the real one. Linked directly, the movie libraries
// and the codec libraries they bring in cost every start of every program a fifth of a second;
// most runs never read or write a movie.
//
// Every definition here carries the declaration of the library's own header, so the compiler
// checks each one against the version we build with.

#include "vd_platform/process/vdp_lazylibrary.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

vdp::LazyLibraries& FfmpegEntryLibraries()
{
	// libavutil first: the others use it.
	static vdp::LazyLibraries libraries({KOVO_AVUTIL_SONAME, KOVO_SWRESAMPLE_SONAME,
	    KOVO_SWSCALE_SONAME, KOVO_AVCODEC_SONAME, KOVO_AVFORMAT_SONAME});
	return libraries;
}

template <typename Function> Function FfmpegEntryLookup(const char* name)
{
	return reinterpret_cast<Function>(FfmpegEntryLibraries().Symbol(name));
}

} // namespace

// One lookup per entry point, on its first call.
#define KOVO_FF_ENTRY(name)                                                                        \
	([] {                                                                                          \
		static const auto entry = FfmpegEntryLookup<decltype(&name)>(#name);                       \
		return entry;                                                                              \
	}())

extern "C" {

int av_channel_layout_compare(const AVChannelLayout* chl, const AVChannelLayout* chl1)
{
	return KOVO_FF_ENTRY(av_channel_layout_compare)(chl, chl1);
}

int av_channel_layout_copy(AVChannelLayout* dst, const AVChannelLayout* src)
{
	return KOVO_FF_ENTRY(av_channel_layout_copy)(dst, src);
}

void av_channel_layout_default(AVChannelLayout* ch_layout, int nb_channels)
{
	KOVO_FF_ENTRY(av_channel_layout_default)(ch_layout, nb_channels);
}

void av_channel_layout_uninit(AVChannelLayout* channel_layout)
{
	KOVO_FF_ENTRY(av_channel_layout_uninit)(channel_layout);
}

int av_compare_ts(int64_t ts_a, AVRational tb_a, int64_t ts_b, AVRational tb_b)
{
	return KOVO_FF_ENTRY(av_compare_ts)(ts_a, tb_a, ts_b, tb_b);
}

AVRational av_d2q(double d, int max)
{
	return KOVO_FF_ENTRY(av_d2q)(d, max);
}

int av_dict_copy(AVDictionary** dst, const AVDictionary* src, int flags)
{
	return KOVO_FF_ENTRY(av_dict_copy)(dst, src, flags);
}

void av_dict_free(AVDictionary** m)
{
	KOVO_FF_ENTRY(av_dict_free)(m);
}

int av_dict_set(AVDictionary** pm, const char* key, const char* value, int flags)
{
	return KOVO_FF_ENTRY(av_dict_set)(pm, key, value, flags);
}

int av_dict_set_int(AVDictionary** pm, const char* key, int64_t value, int flags)
{
	return KOVO_FF_ENTRY(av_dict_set_int)(pm, key, value, flags);
}

int av_find_best_stream(AVFormatContext* ic, enum AVMediaType type, int wanted_stream_nb,
    int related_stream, const AVCodec** decoder_ret, int flags)
{
	return KOVO_FF_ENTRY(av_find_best_stream)(
	    ic, type, wanted_stream_nb, related_stream, decoder_ret, flags);
}

AVFrame* av_frame_alloc(void)
{
	return KOVO_FF_ENTRY(av_frame_alloc)();
}

void av_frame_free(AVFrame** frame)
{
	KOVO_FF_ENTRY(av_frame_free)(frame);
}

int av_frame_get_buffer(AVFrame* frame, int align)
{
	return KOVO_FF_ENTRY(av_frame_get_buffer)(frame, align);
}

int av_frame_make_writable(AVFrame* frame)
{
	return KOVO_FF_ENTRY(av_frame_make_writable)(frame);
}

void av_frame_move_ref(AVFrame* dst, AVFrame* src)
{
	KOVO_FF_ENTRY(av_frame_move_ref)(dst, src);
}

void av_frame_unref(AVFrame* frame)
{
	KOVO_FF_ENTRY(av_frame_unref)(frame);
}

void av_free(void* ptr)
{
	KOVO_FF_ENTRY(av_free)(ptr);
}

void av_freep(void* ptr)
{
	KOVO_FF_ENTRY(av_freep)(ptr);
}

const char* av_get_media_type_string(enum AVMediaType media_type)
{
	return KOVO_FF_ENTRY(av_get_media_type_string)(media_type);
}

enum AVSampleFormat av_get_packed_sample_fmt(enum AVSampleFormat sample_fmt)
{
	return KOVO_FF_ENTRY(av_get_packed_sample_fmt)(sample_fmt);
}

const AVOutputFormat* av_guess_format(
    const char* short_name, const char* filename, const char* mime_type)
{
	return KOVO_FF_ENTRY(av_guess_format)(short_name, filename, mime_type);
}

int av_interleaved_write_frame(AVFormatContext* s, AVPacket* pkt)
{
	return KOVO_FF_ENTRY(av_interleaved_write_frame)(s, pkt);
}

void av_log_set_level(int level)
{
	KOVO_FF_ENTRY(av_log_set_level)(level);
}

void av_max_alloc(size_t max)
{
	KOVO_FF_ENTRY(av_max_alloc)(max);
}

void* av_malloc(size_t size)
{
	return KOVO_FF_ENTRY(av_malloc)(size);
}

int av_opt_set_chlayout(
    void* obj, const char* name, const AVChannelLayout* layout, int search_flags)
{
	return KOVO_FF_ENTRY(av_opt_set_chlayout)(obj, name, layout, search_flags);
}

int av_opt_set_int(void* obj, const char* name, int64_t val, int search_flags)
{
	return KOVO_FF_ENTRY(av_opt_set_int)(obj, name, val, search_flags);
}

int av_opt_set_sample_fmt(void* obj, const char* name, enum AVSampleFormat fmt, int search_flags)
{
	return KOVO_FF_ENTRY(av_opt_set_sample_fmt)(obj, name, fmt, search_flags);
}

AVPacket* av_packet_alloc(void)
{
	return KOVO_FF_ENTRY(av_packet_alloc)();
}

void av_packet_free(AVPacket** pkt)
{
	KOVO_FF_ENTRY(av_packet_free)(pkt);
}

void av_packet_rescale_ts(AVPacket* pkt, AVRational tb_src, AVRational tb_dst)
{
	KOVO_FF_ENTRY(av_packet_rescale_ts)(pkt, tb_src, tb_dst);
}

void av_packet_unref(AVPacket* pkt)
{
	KOVO_FF_ENTRY(av_packet_unref)(pkt);
}

int av_read_frame(AVFormatContext* s, AVPacket* pkt)
{
	return KOVO_FF_ENTRY(av_read_frame)(s, pkt);
}

int64_t av_rescale(int64_t a, int64_t b, int64_t c)
{
	return KOVO_FF_ENTRY(av_rescale)(a, b, c);
}

int64_t av_rescale_q(int64_t a, AVRational bq, AVRational cq)
{
	return KOVO_FF_ENTRY(av_rescale_q)(a, bq, cq);
}

int64_t av_rescale_q_rnd(int64_t a, AVRational bq, AVRational cq, enum AVRounding rnd)
{
	return KOVO_FF_ENTRY(av_rescale_q_rnd)(a, bq, cq, rnd);
}

int64_t av_rescale_rnd(int64_t a, int64_t b, int64_t c, enum AVRounding rnd)
{
	return KOVO_FF_ENTRY(av_rescale_rnd)(a, b, c, rnd);
}

int av_sample_fmt_is_planar(enum AVSampleFormat sample_fmt)
{
	return KOVO_FF_ENTRY(av_sample_fmt_is_planar)(sample_fmt);
}

int av_seek_frame(AVFormatContext* s, int stream_index, int64_t timestamp, int flags)
{
	return KOVO_FF_ENTRY(av_seek_frame)(s, stream_index, timestamp, flags);
}

int av_strerror(int errnum, char* errbuf, size_t errbuf_size)
{
	return KOVO_FF_ENTRY(av_strerror)(errnum, errbuf, errbuf_size);
}

int av_write_trailer(AVFormatContext* s)
{
	return KOVO_FF_ENTRY(av_write_trailer)(s);
}

AVCodecContext* avcodec_alloc_context3(const AVCodec* codec)
{
	return KOVO_FF_ENTRY(avcodec_alloc_context3)(codec);
}

const AVCodec* avcodec_find_decoder(enum AVCodecID id)
{
	return KOVO_FF_ENTRY(avcodec_find_decoder)(id);
}

const AVCodec* avcodec_find_encoder(enum AVCodecID id)
{
	return KOVO_FF_ENTRY(avcodec_find_encoder)(id);
}

void avcodec_flush_buffers(AVCodecContext* avctx)
{
	KOVO_FF_ENTRY(avcodec_flush_buffers)(avctx);
}

void avcodec_free_context(AVCodecContext** avctx)
{
	KOVO_FF_ENTRY(avcodec_free_context)(avctx);
}

const char* avcodec_get_name(enum AVCodecID id)
{
	return KOVO_FF_ENTRY(avcodec_get_name)(id);
}

int avcodec_is_open(AVCodecContext* s)
{
	return KOVO_FF_ENTRY(avcodec_is_open)(s);
}

int avcodec_open2(AVCodecContext* avctx, const AVCodec* codec, AVDictionary** options)
{
	return KOVO_FF_ENTRY(avcodec_open2)(avctx, codec, options);
}

int avcodec_parameters_from_context(AVCodecParameters* par, const AVCodecContext* codec)
{
	return KOVO_FF_ENTRY(avcodec_parameters_from_context)(par, codec);
}

int avcodec_parameters_to_context(AVCodecContext* codec, const AVCodecParameters* par)
{
	return KOVO_FF_ENTRY(avcodec_parameters_to_context)(codec, par);
}

int avcodec_receive_frame(AVCodecContext* avctx, AVFrame* frame)
{
	return KOVO_FF_ENTRY(avcodec_receive_frame)(avctx, frame);
}

int avcodec_receive_packet(AVCodecContext* avctx, AVPacket* avpkt)
{
	return KOVO_FF_ENTRY(avcodec_receive_packet)(avctx, avpkt);
}

int avcodec_send_frame(AVCodecContext* avctx, const AVFrame* frame)
{
	return KOVO_FF_ENTRY(avcodec_send_frame)(avctx, frame);
}

int avcodec_send_packet(AVCodecContext* avctx, const AVPacket* avpkt)
{
	return KOVO_FF_ENTRY(avcodec_send_packet)(avctx, avpkt);
}

AVFormatContext* avformat_alloc_context(void)
{
	return KOVO_FF_ENTRY(avformat_alloc_context)();
}

int avformat_alloc_output_context2(AVFormatContext** ctx, const AVOutputFormat* oformat,
    const char* format_name, const char* filename)
{
	return KOVO_FF_ENTRY(avformat_alloc_output_context2)(ctx, oformat, format_name, filename);
}

void avformat_close_input(AVFormatContext** s)
{
	KOVO_FF_ENTRY(avformat_close_input)(s);
}

int avformat_find_stream_info(AVFormatContext* ic, AVDictionary** options)
{
	return KOVO_FF_ENTRY(avformat_find_stream_info)(ic, options);
}

int avformat_seek_file(
    AVFormatContext* s, int stream_index, int64_t min_ts, int64_t ts, int64_t max_ts, int flags)
{
	return KOVO_FF_ENTRY(avformat_seek_file)(s, stream_index, min_ts, ts, max_ts, flags);
}

void avformat_free_context(AVFormatContext* s)
{
	KOVO_FF_ENTRY(avformat_free_context)(s);
}

int avformat_index_get_entries_count(const AVStream* st)
{
	return KOVO_FF_ENTRY(avformat_index_get_entries_count)(st);
}

const AVIndexEntry* avformat_index_get_entry(AVStream* st, int idx)
{
	return KOVO_FF_ENTRY(avformat_index_get_entry)(st, idx);
}

#if LIBAVFORMAT_VERSION_INT >= AV_VERSION_INT(60, 15, 100)
const AVPacketSideData* av_packet_side_data_get(
    const AVPacketSideData* sd, int nb_sd, enum AVPacketSideDataType type)
{
	return KOVO_FF_ENTRY(av_packet_side_data_get)(sd, nb_sd, type);
}
#else
uint8_t* av_stream_get_side_data(
    const AVStream* stream, enum AVPacketSideDataType type, size_t* size)
{
	return KOVO_FF_ENTRY(av_stream_get_side_data)(stream, type, size);
}
#endif

AVStream* avformat_new_stream(AVFormatContext* s, const AVCodec* c)
{
	return KOVO_FF_ENTRY(avformat_new_stream)(s, c);
}

int avformat_open_input(
    AVFormatContext** ps, const char* url, const AVInputFormat* fmt, AVDictionary** options)
{
	return KOVO_FF_ENTRY(avformat_open_input)(ps, url, fmt, options);
}

int avformat_write_header(AVFormatContext* s, AVDictionary** options)
{
	return KOVO_FF_ENTRY(avformat_write_header)(s, options);
}

AVIOContext* avio_alloc_context(unsigned char* buffer, int buffer_size, int write_flag,
    void* opaque, int (*read_packet)(void* opaque, uint8_t* buf, int buf_size),
    int (*write_packet)(void* opaque, uint8_t* buf, int buf_size),
    int64_t (*seek)(void* opaque, int64_t offset, int whence))
{
	return KOVO_FF_ENTRY(avio_alloc_context)(
	    buffer, buffer_size, write_flag, opaque, read_packet, write_packet, seek);
}

void avio_context_free(AVIOContext** s)
{
	KOVO_FF_ENTRY(avio_context_free)(s);
}

void avio_flush(AVIOContext* s)
{
	KOVO_FF_ENTRY(avio_flush)(s);
}

struct SwrContext* swr_alloc(void)
{
	return KOVO_FF_ENTRY(swr_alloc)();
}

int swr_convert(
    struct SwrContext* s, uint8_t** out, int out_count, const uint8_t** in, int in_count)
{
	return KOVO_FF_ENTRY(swr_convert)(s, out, out_count, in, in_count);
}

void swr_free(struct SwrContext** s)
{
	KOVO_FF_ENTRY(swr_free)(s);
}

int64_t swr_get_delay(struct SwrContext* s, int64_t base)
{
	return KOVO_FF_ENTRY(swr_get_delay)(s, base);
}

int swr_init(struct SwrContext* s)
{
	return KOVO_FF_ENTRY(swr_init)(s);
}

void sws_freeContext(struct SwsContext* swsContext)
{
	KOVO_FF_ENTRY(sws_freeContext)(swsContext);
}

struct SwsContext* sws_getContext(int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW,
    int dstH, enum AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter, SwsFilter* dstFilter,
    const double* param)
{
	return KOVO_FF_ENTRY(sws_getContext)(
	    srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param);
}

int sws_isSupportedInput(enum AVPixelFormat pix_fmt)
{
	return KOVO_FF_ENTRY(sws_isSupportedInput)(pix_fmt);
}

int sws_scale(struct SwsContext* c, const uint8_t* const srcSlice[], const int srcStride[],
    int srcSliceY, int srcSliceH, uint8_t* const dst[], const int dstStride[])
{
	return KOVO_FF_ENTRY(sws_scale)(c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride);
}

} // extern "C"
