/*
 * Models the paddle ADC: the host feeds each attached port's two axis bytes, a channel-select
 * write latches one of them into paddle_result, and reads return that byte. While neither port is
 * attached, writes are ignored and reads return 0xFF. State save keeps only the select and the
 * result.
 */
#include "ports/paddle.h"

#include <string.h>

uint8_t paddle_attached[2];
uint8_t paddle_axis[4];
uint8_t paddle_mux = 0;
uint8_t paddle_result = 0;

void PaddleInit(void)
{
    paddle_mux = 0;
    memset(paddle_axis, 0x80, sizeof paddle_axis);
    paddle_result = 0;
}

void PaddleReset(void) { paddle_mux = paddle_result = 0; }

void PaddleShutdown(void)
{
    paddle_mux = paddle_result = 0;
    memset(paddle_axis, 0, sizeof paddle_axis);
    memset(paddle_attached, 0, sizeof paddle_attached);
}

void PaddleSetAttached(uint32_t port, int flag)
{
    if (port > 1)
        return;
    const uint8_t f = flag != 0;
    if (f == paddle_attached[port])
        return;
    paddle_attached[port] = f;
    // Any change of attachment recentres both axes, so a later select reads centre until the next
    // feed.
    paddle_axis[2 * port] = paddle_axis[2 * port + 1] = 0x80;
}

int PaddleFitted(void) { return paddle_attached[0] || paddle_attached[1]; }

void PaddleFeed(uint32_t port, uint8_t x, uint8_t y)
{
    if (port > 1 || !paddle_attached[port])
        return;
    paddle_axis[2 * port] = x;
    paddle_axis[2 * port + 1] = y;
}

// Channels 4-7 select port (c >> 1), axis (c & 1); anything else reads 0.
static void Select(uint32_t value)
{
    paddle_mux = value & 0xF;
    // Example: 0x6 gives channel 2, port 1, X, so paddle_axis[2]; 0x3 reads 0.
    if ((value & 0xC) != 4) {
        paddle_result = 0;
        return;
    }
    const uint32_t channel = value & 3, port = channel >> 1;
    paddle_result = paddle_attached[port] ? paddle_axis[2 * port + (channel & 1)] : 0;
}

uint16_t PaddleReadWord(uint32_t address) { return PaddleFitted() ? paddle_result : 0xFF; }

uint8_t PaddleReadByte(uint32_t address)
{
    // Only the odd byte carries the result; the even byte reads 0.
    if (!(address & 1))
        return 0;
    return PaddleFitted() ? paddle_result : 0xFF;
}

void PaddleWriteWord(uint32_t address, uint16_t data)
{
    if (PaddleFitted())
        Select(data);
}

void PaddleWriteByte(uint32_t address, uint8_t data)
{
    if (PaddleFitted() && (address & 1))
        Select(data);
}

uint32_t PaddleStateSave(uint8_t *buffer)
{
    buffer[0] = paddle_mux;
    buffer[1] = paddle_result;
    return PADDLE_STATE_SIZE;
}

uint32_t PaddleStateLoad(const uint8_t *buffer)
{
    paddle_mux = buffer[0] & 0xF;
    paddle_result = buffer[1];
    return PADDLE_STATE_SIZE;
}
