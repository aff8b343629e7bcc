#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base64/base64.h"
#include "platform/text/encoding.h"
#include "tests/support/wait_until.h"
#include "tests/video/scripted_server.h"
#include "video/frame_splitter.h"
#include "video/mjpeg_decoder.h"
#include "video/testing.h"

namespace {

using zentro::video::FrameBuffer;
using zentro::video::FrameSplitter;
using zentro::video::MJPEGDecoder;
using zentro::video::MJPEGDecoderCountsNow;
using zentro::video::Picture;
using Bytes = std::vector<std::uint8_t>;

// "FF D8 'ab' 00": hex pairs, and quoted text as its bytes.
Bytes B(std::string_view text) {
    Bytes out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
        } else if (text[i] == '\'') {
            const std::size_t end = text.find('\'', i + 1);
            out.insert(out.end(), text.begin() + static_cast<long>(i) + 1,
                       text.begin() + static_cast<long>(end));
            i = end + 1;
        } else {
            out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
            i += 2;
        }
    }
    return out;
}

// Keeps each picture's bytes and hands the same buffer back, as when a picture is dropped.
struct Splitter {
    explicit Splitter(std::size_t maxFrameSize)
        : splitter(static_cast<std::int32_t>(maxFrameSize), [this](Picture p) {
              pictures.emplace_back(p.bytes.begin(), p.bytes.end());
              if (p.block) ++inPlace;
              return std::move(p.frame);
          }) {}

    // A read in a buffer of its own, as from a stream that does not share its bytes.
    void Feed(const Bytes& read) { splitter.ProcessChunk(read); }

    // Reads one after another in one block, as a sharing stream hands them on; the block is
    // let go of after its last read, so the splitter must hold what it still needs.
    void FeedBlock(const std::vector<Bytes>& reads) {
        auto block = std::make_shared<Bytes>();
        for (const Bytes& r : reads) block->insert(block->end(), r.begin(), r.end());
        std::size_t at = 0;
        for (const Bytes& r : reads) {
            splitter.ProcessChunk(std::span<const std::uint8_t>(block->data() + at, r.size()), block);
            at += r.size();
        }
    }

    std::vector<Bytes> pictures;
    int inPlace = 0;  // pictures handed on where they lay
    FrameSplitter splitter;
};

// How a case's reads reach the splitter.
enum class Source { Copied, OneBlock, BlockPerRead };
constexpr Source kSources[] = {Source::Copied, Source::OneBlock, Source::BlockPerRead};

void FeedAll(Splitter& s, const std::vector<Bytes>& reads, Source source) {
    if (source == Source::OneBlock) return s.FeedBlock(reads);
    for (const Bytes& read : reads) source == Source::Copied ? s.Feed(read) : s.FeedBlock({read});
}

// The scan as one byte at a time, for comparison.
struct ReferenceScan {
    explicit ReferenceScan(std::size_t maxFrameSize) : max(maxFrameSize) {}
    void Feed(const Bytes& read) {
        for (const std::uint8_t byte : read) {
            previous = current;
            current = byte;
            if (!inFrame) {
                if (previous == 0xFF && current == 0xD8) frame = {0xFF, 0xD8}, inFrame = true;
                continue;
            }
            if (frame.size() == max) throw std::out_of_range("full");
            frame.push_back(current);
            if (previous == 0xFF && current == 0xD9) pictures.push_back(frame), inFrame = false;
        }
    }
    std::size_t max;
    bool inFrame = false;
    std::uint8_t previous = 0, current = 0;
    Bytes frame;
    std::vector<Bytes> pictures;
};

struct SplitCase {
    const char* name;
    std::vector<const char*> reads;
    std::vector<const char*> pictures;
};

TEST(Splitter, CutsPicturesAtTheMarkersAcrossReads) {
    const SplitCase cases[] = {
        {"FF ends a read, D8 starts the next", {"'x' FF", "D8 01 FF D9"}, {"FF D8 01 FF D9"}},
        {"FF ends a read inside a picture, D9 next", {"FF D8 01 FF", "D9 02"}, {"FF D8 01 FF D9"}},
        {"start marker repeated", {"FF D8 FF D8 01 FF D9"}, {"FF D8 FF D8 01 FF D9"}},
        {"FF FF D8", {"FF FF D8 01 FF D9"}, {"FF D8 01 FF D9"}},
        {"four-byte picture", {"FF D8 FF D9"}, {"FF D8 FF D9"}},
        {"D9 after D8 is no end", {"FF D8 D9 01 FF D9"}, {"FF D8 D9 01 FF D9"}},
        {"D8 right after an end starts nothing", {"FF D8 01 FF D9 D8 02 FF D9"}, {"FF D8 01 FF D9"}},
        {"two pictures in one read",
         {"FF D8 01 FF D9 00 FF D8 02 FF D9"},
         {"FF D8 01 FF D9", "FF D8 02 FF D9"}},
        {"an embedded thumbnail's end ends the picture",
         {"FF D8 01 FF D8 02 FF D9 03 FF D9 FF D8 04 FF D9"},
         {"FF D8 01 FF D8 02 FF D9", "FF D8 04 FF D9"}},
        {"boundary lines and part headers are skipped",
         {"'--b\r\nContent-Type: image/jpeg\r\n\r\n' FF D8 '--b' FF D9 '\r\n--b\r\nContent-Length: "
          "4\r\n\r\n' FF",
          "D8 FF D9 '\r\n'"},
         {"FF D8 '--b' FF D9", "FF D8 FF D9"}},
        {"every byte its own read",
         {"FF", "D8", "FF", "FF", "D9", "FF", "D8", "FF", "D9"},
         {"FF D8 FF FF D9", "FF D8 FF D9"}},
        {"an unfinished picture is not handed on", {"FF D8 01 02"}, {}},
    };
    for (const Source source : kSources) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", source " << static_cast<int>(source));
            std::vector<Bytes> reads;
            for (const char* read : c.reads) reads.push_back(B(read));
            Splitter s(64);
            FeedAll(s, reads, source);
            std::vector<Bytes> expected;
            for (const char* p : c.pictures) expected.push_back(B(p));
            EXPECT_EQ(s.pictures, expected);
        }
    }
}

// Pictures whole in one shared block go on where they lie; one that starts in a block and
// ends in the next, or whose FF came with the read before, is assembled in the frame buffer.
TEST(Splitter, HandsOnPicturesWholeInASharedBlockWithoutACopy) {
    std::vector<Picture> kept;
    FrameSplitter splitter(64, [&](Picture p) {
        FrameBuffer next = p.frame ? zentro::video::NewFrameBuffer(64) : nullptr;
        kept.push_back(std::move(p));
        return next;
    });
    const auto first = std::make_shared<const Bytes>(B("'x' FF D8 01 FF D9 FF D8 02 FF D9 FF D8 03"));
    const auto second = std::make_shared<const Bytes>(B("03 FF D9 FF"));
    const auto third = std::make_shared<const Bytes>(B("D8 04 FF D9"));
    for (const auto& block : {first, second, third})
        for (std::size_t at = 0; at < block->size(); at += 4)  // reads of 4 bytes
            splitter.ProcessChunk(std::span<const std::uint8_t>(*block).subspan(
                                      at, std::min<std::size_t>(4, block->size() - at)),
                                  block);
    ASSERT_EQ(kept.size(), 4u);
    EXPECT_EQ(kept[0].block.get(), first.get());
    EXPECT_EQ(kept[0].bytes.data(), first->data() + 1);
    EXPECT_EQ(kept[1].block.get(), first.get());
    EXPECT_FALSE(kept[0].frame || kept[1].frame);
    EXPECT_TRUE(kept[2].frame && !kept[2].block);  // across two blocks
    EXPECT_TRUE(kept[3].frame && !kept[3].block);  // its FF in the block before
    const char* expected[] = {"FF D8 01 FF D9", "FF D8 02 FF D9", "FF D8 03 03 FF D9", "FF D8 04 FF D9"};
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(Bytes(kept[i].bytes.begin(), kept[i].bytes.end()), B(expected[i])) << i;
}

TEST(Splitter, APictureOfExactlyTheLimitPassesAndOneByteMoreEndsTheRun) {
    Splitter fits(6);
    fits.Feed(B("FF D8 01 02 FF D9"));
    EXPECT_EQ(fits.pictures, std::vector<Bytes>{B("FF D8 01 02 FF D9")});

    for (const Source source : kSources) {
        Splitter over(6);
        EXPECT_THROW(FeedAll(over, {B("FF D8 01"), B("02 03 FF D9")}, source), std::out_of_range);
        EXPECT_TRUE(over.pictures.empty());
    }

    Splitter tiny(1);
    EXPECT_THROW(tiny.Feed(B("00 FF D8")), std::out_of_range);
}

// The marker search looks at long reads in blocks: a pair at any offset, with a block
// border between its bytes or an FF decoy just before it, is found in the same place.
TEST(Splitter, FindsTheEndMarkerAtEveryOffsetOfALongRead) {
    for (std::size_t at = 0; at + 1 < 300; ++at) {
        for (const bool decoy : {false, true}) {
            SCOPED_TRACE(testing::Message() << "end at " << at << (decoy ? " after FF 00" : ""));
            Bytes read(300, 0x41);
            if (decoy && at >= 2) read[at - 2] = 0xFF, read[at - 1] = 0x00;
            read[at] = 0xFF;
            read[at + 1] = 0xD9;
            Splitter s(1024);
            s.Feed(B("FF D8"));
            s.Feed(read);
            ReferenceScan reference(1024);
            reference.Feed(B("FF D8"));
            reference.Feed(read);
            ASSERT_EQ(s.pictures, reference.pictures);
        }
    }
}

// The finished buffer is the picture: the run goes on in the buffer it is given back and
// never writes into one it handed on.
TEST(Splitter, APictureLeavesInItsOwnBufferAndTheNextIsCutIntoTheReturnedOne) {
    std::vector<std::pair<FrameBuffer, std::int32_t>> kept;
    std::vector<const std::uint8_t*> given;
    FrameSplitter splitter(16, [&](Picture picture) {
        kept.emplace_back(std::move(picture.frame), static_cast<std::int32_t>(picture.bytes.size()));
        FrameBuffer next = zentro::video::NewFrameBuffer(16);
        given.push_back(next.get());
        return next;
    });
    splitter.ProcessChunk(B("FF D8 01 FF D9 FF D8 02 02 FF"));
    splitter.ProcessChunk(B("D9 FF D8 03 03 03"));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].first.get(), given[0]);
    const auto bytes = [](const std::pair<FrameBuffer, std::int32_t>& k) {
        return Bytes(k.first.get(), k.first.get() + k.second);
    };
    EXPECT_EQ(bytes(kept[0]), B("FF D8 01 FF D9"));
    EXPECT_EQ(bytes(kept[1]), B("FF D8 02 02 FF D9"));
}

TEST(Splitter, MatchesAByteByByteScanOnRandomSplits) {
    std::mt19937 random(12345);
    int inPlace = 0;  // in the shared rounds, so that path is known to be taken
    for (int round = 0; round < 600; ++round) {
        // Marker-rich noise, so starts, ends and near-misses are frequent.
        Bytes feed(2000);
        const std::uint8_t alphabet[] = {0xFF, 0xD8, 0xD9, 0x00, 0x41};
        for (auto& b : feed) b = alphabet[random() % 5];
        const std::size_t max = 2 + random() % 40;
        // Every other round the reads come from shared blocks of one to five reads each.
        const bool shared = round % 2 == 1;
        std::vector<std::vector<Bytes>> blocks;
        for (std::size_t at = 0; at < feed.size();) {
            if (blocks.empty() || !shared || random() % 5 == 0) blocks.emplace_back();
            const std::size_t n = std::min<std::size_t>(1 + random() % 70, feed.size() - at);
            blocks.back().emplace_back(feed.begin() + static_cast<long>(at),
                                       feed.begin() + static_cast<long>(at + n));
            at += n;
        }
        Splitter fast(max);
        ReferenceScan reference(max);
        bool fastFailed = false, referenceFailed = false;
        for (const auto& reads : blocks) {
            try {
                if (!fastFailed) FeedAll(fast, reads, shared ? Source::OneBlock : Source::Copied);
            } catch (const std::out_of_range&) {
                fastFailed = true;
            }
            for (const Bytes& read : reads) {
                try {
                    if (!referenceFailed) reference.Feed(read);
                } catch (const std::out_of_range&) {
                    referenceFailed = true;
                }
            }
        }
        ASSERT_EQ(fastFailed, referenceFailed) << "round " << round;
        ASSERT_EQ(fast.pictures, reference.pictures) << "round " << round;
        inPlace += fast.inPlace;
        if (!fastFailed) {
            // The state carried to the next read: a D8 starts a picture only after FF while
            // searching, and the end then closes whatever picture is open.
            const Bytes tail = B("D8 D9 01 FF D9");
            bool fastOver = false, referenceOver = false;
            try {
                fast.Feed(tail);
            } catch (const std::out_of_range&) {
                fastOver = true;
            }
            try {
                reference.Feed(tail);
            } catch (const std::out_of_range&) {
                referenceOver = true;
            }
            ASSERT_EQ(fastOver, referenceOver) << "round " << round;
            ASSERT_EQ(fast.pictures, reference.pictures) << "round " << round;
        }
    }
    EXPECT_GT(inPlace, 100);
}

// A run recycles its frame buffers and the stream its blocks (the feed is many blocks long):
// every picture handed on, while the next ones are cut into buffers and received into blocks
// that earlier ones gave back, still reads as its own bytes.
TEST(Decoder, EachPictureOfAFastFeedArrivesAsItsOwnBytes) {
    constexpr int kPictures = 600;
    std::vector<std::string> served;
    std::string feed;
    for (int i = 0; i < kPictures; ++i) {
        std::string picture =
            "\xFF\xD8" + std::string(1000 + 97 * i, static_cast<char>('a' + i % 26)) + "\xFF\xD9";
        picture[2] = static_cast<char>(i & 0xFF);  // no two alike
        picture[3] = static_cast<char>(i >> 8);
        feed += "--b\r\nContent-Type: image/jpeg\r\n\r\n" + picture + "\r\n";
        served.push_back(std::move(picture));
    }
    zentro::testing::ScriptedServer server(
        [&](const zentro::testing::RecordedRequest&, zentro::testing::Connection& c) {
            if (c.Write("HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=b\r\n\r\n"))
                c.Write(feed);
            c.Close();
        });
    std::mutex mutex;
    std::vector<std::string> delivered;
    const auto before = MJPEGDecoderCountsNow();
    MJPEGDecoder::DecodeAsync(
        [&](zentro::video::PictureText text) {
            ASSERT_TRUE(text);
            const auto bytes = zentro::platform::DecodeBase64(*text);
            ASSERT_TRUE(bytes);
            const std::lock_guard lock(mutex);
            delivered.emplace_back(bytes->begin(), bytes->end());
        },
        server.Url16(), u"", u"", std::nullopt, 1024, 1 << 20);
    // The run ends with the body; each text is let go once its callback has returned.
    ASSERT_TRUE(zentro::testing::WaitUntil([] { return MJPEGDecoderCountsNow().outstanding == 0; }));
    const auto after = MJPEGDecoderCountsNow();
    const std::lock_guard lock(mutex);
    EXPECT_EQ(static_cast<long long>(delivered.size()), after.handedOff - before.handedOff);
    EXPECT_EQ(after.handedOff - before.handedOff + after.dropped - before.dropped, kPictures);
    for (const auto& picture : delivered) {
        const std::size_t index = picture.size() > 3 ? static_cast<unsigned char>(picture[2]) |
                                                           static_cast<unsigned char>(picture[3]) << 8
                                                     : 0;
        ASSERT_LT(index, served.size());
        EXPECT_EQ(picture, served[index]);
    }
}

// The frame callback runs on the run's own thread; what it throws fails its own picture only.
TEST(Decoder, AFrameCallbackThatThrowsFailsOnlyItsOwnPicture) {
    std::string feed = "HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=b\r\n\r\n";
    for (int i = 0; i < 4; ++i)
        feed += "--b\r\n\r\n\xFF\xD8" + std::string(1, static_cast<char>('0' + i)) + "\xFF\xD9\r\n";
    zentro::testing::ScriptedServer server(
        [&](const zentro::testing::RecordedRequest&, zentro::testing::Connection& c) {
            c.Write(feed);
            c.Close();
        });
    std::vector<std::string> seen;
    EXPECT_NO_THROW(MJPEGDecoder::DecodeAsync(
        [&](zentro::video::PictureText text) {
            ASSERT_TRUE(text);
            seen.push_back(zentro::platform::EncodeUtf8(*text));
            if (seen.size() % 2 == 1) throw std::runtime_error("the host's callback failed");
        },
        server.Url16(), u"", u"", std::nullopt, 1024, 1 << 20));
    EXPECT_EQ(seen, (std::vector<std::string>{"/9gw/9k=", "/9gx/9k=", "/9gy/9k=", "/9gz/9k="}));
}

}  // namespace
