#include "video/busy_screen.h"

#include "video/driver_allocations.h"

#include <algorithm>
#include <cmath>

namespace cx {

namespace {

// The value the layout is defined with, so every build puts the dots on the
// same pixels.
constexpr double kBusyPi = 3.14159265358979;
constexpr float kBusyBackground[3] = {0.06f, 0.06f, 0.07f};
constexpr float kBusyLitGrey = 0.9f;
constexpr float kBusyDimGrey = 0.3f;

}  // namespace

BusyLayout busyLayout(int width, int height, double seconds)
{
    BusyLayout layout;
    const int m = std::min(width, height);
    if (m > 199) {
        layout.dotSize = m / 40;
        layout.radius = 3 * layout.dotSize;
        layout.offset = -(m / 80);
    } else {
        layout.dotSize = 4;
        layout.radius = 12;
        layout.offset = -2;
    }
    layout.centreX = width / 2;
    layout.centreY = height / 2;

    // Tenths of a second, reduced before any conversion to int so that a
    // huge time cannot overflow it.
    double tenths = seconds * 10.0;
    if (!(tenths >= 0.0) || !std::isfinite(tenths))
        tenths = 0.0;
    layout.lit = (int)std::fmod(std::floor(tenths), 8.0);

    for (int i = 0; i < 8; ++i) {
        const double angle = i * kBusyPi / 4.0;
        const double c = i == 0 ? 1.0 : std::cos(angle);
        const double s = i == 0 ? 0.0 : std::sin(angle);
        layout.dotX[i] = layout.centreX + (int)(c * layout.radius) + layout.offset;
        layout.dotY[i] = layout.centreY + (int)(s * layout.radius) + layout.offset;
    }
    return layout;
}

void drawBusyScreen(int width, int height, double seconds, gl::BindFramebufferFn bindFramebuffer,
                    gl::GetFloatvFn getFloatv)
{
    // Nothing to draw into, or no loaded OpenGL.
    if (width < 1 || height < 1 || !glClear || !glScissor || !glIsEnabled || !glGetIntegerv)
        return;

    const GLboolean scissorWasOn = glIsEnabled(GL_SCISSOR_TEST);
    GLint drawFramebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint scissor[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    GLfloat clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (getFloatv)
        getFloatv(GL_COLOR_CLEAR_VALUE, clear);

    // Scissored clears make the driver build state of its own that it keeps
    // for the life of the context.
    const DriverAllocations driver;
    if (bindFramebuffer)
        bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(kBusyBackground[0], kBusyBackground[1], kBusyBackground[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);

    const BusyLayout layout = busyLayout(width, height, seconds);
    for (int i = 0; i < 8; ++i) {
        const float grey = i == layout.lit ? kBusyLitGrey : kBusyDimGrey;
        glScissor(layout.dotX[i], layout.dotY[i], layout.dotSize, layout.dotSize);
        glClearColor(grey, grey, grey, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    if (!scissorWasOn)
        glDisable(GL_SCISSOR_TEST);
    glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    if (bindFramebuffer)
        bindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)drawFramebuffer);
}

}  // namespace cx
