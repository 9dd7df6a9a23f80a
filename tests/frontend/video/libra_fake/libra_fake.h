// The control block of the fake shader runtime (libra_fake.cpp), a test
// double built as several librashader.so variants. A test loads a copy of a
// variant, takes the block with the exported libra_fake_control from the same
// loaded library, scripts it and reads what the chain handed over.
#pragma once

#include <cstdint>

// The calls that can be scripted to fail and that are counted.
enum LibraFakeCall : int {
    LibraFakePresetCreate,
    LibraFakePresetFree,
    LibraFakePresetSetParam,
    LibraFakeGetParams,
    LibraFakeFreeParams,
    LibraFakeChainCreate,
    LibraFakeChainFrame,
    LibraFakeChainFree,
    LibraFakeChainSetParam,
    LibraFakeCallCount
};

// One parameter the fake reports; either text may be null.
struct LibraFakeParam {
    const char *name;
    const char *description;
    float initial;
    float minimum;
    float maximum;
    float step;
};

// One set-param call as the fake received it.
struct LibraFakeSetParam {
    LibraFakeCall call; // LibraFakePresetSetParam or LibraFakeChainSetParam
    const void *target; // the preset or chain handle it was given
    char name[64];
    float value;
};

constexpr int kLibraFakeMaxParams = 32;
constexpr int kLibraFakeMaxErrors = 64;
constexpr int kLibraFakeMaxSetParams = 64;
constexpr int kLibraFakeMaxText = 4096;
// The blue of every picture the fake draws; red is the frame count's low
// byte and green the first parameter's value (0 to 1 as 0 to 255).
constexpr uint8_t kLibraFakeBlue = 0xC8;

struct LibraFakeControl {
    // Scripted by the tests.
    uint64_t api;                           // what libra_instance_api_version reports
    const LibraFakeParam *params;           // null: the list's entry pointer is null
    uint64_t paramCount;
    const char *failText[LibraFakeCallCount]; // non-null: the call fails with an error of this text
    bool writeFails;                          // libra_error_write reports failure

    // Recorded by the fake.
    uint64_t calls[LibraFakeCallCount];
    unsigned char presetOptions[16]; // the last libra_preset_opt_t received
    unsigned char chainOptions[16];  // the last filter_chain_gl_opt_t
    unsigned char frameOptions[88];  // the last frame_gl_opt_t
    char presetPath[1024];           // the last path given to preset creation
    const void *paramListGiven;      // the entry pointer handed out last
    const void *paramListFreed;      // the entry pointer given back last
    uint64_t paramLengthFreed;
    LibraFakeSetParam setParams[kLibraFakeMaxSetParams];
    uint64_t setParamCount;
    uint64_t errorsMade;                           // error objects handed out
    uint32_t errorFrees[kLibraFakeMaxErrors];      // libra_error_free per error, in order made
    uint64_t textsWritten;                         // texts handed out by libra_error_write
    uint32_t textFrees[kLibraFakeMaxErrors];       // libra_error_free_string per text
    uint64_t badFrees;                             // frees of something the fake never handed out
    // The last frame: what libra_gl_filter_chain_frame was handed and drew.
    const void *loaderGiven;        // the OpenGL lookup the chain was created with
    uint64_t frameCount;
    uint32_t inputImage[4];         // handle, format, width, height
    uint32_t outputImage[4];
    float viewportOrigin[2];
    uint32_t viewportSize[2];
    bool viewportGiven;             // a viewport pointer was passed
    bool mvpGiven;                  // a matrix pointer was passed (the chain passes none)
    bool drew;                      // the output texture was cleared to the colour below
    uint8_t drawnColour[4];         // R, G, B, A
    float firstParamValue;          // the first reported parameter as the chain holds it
};

typedef LibraFakeControl *(*LibraFakeControlFn)(void);
