#version 450

// Scanlines: each source line is brightest across its middle and darkens
// towards its edges, like the beam of a television drawing the line. The
// colour is taken unfiltered so the console's pixels stay sharp across.

#pragma parameter CX_SCANLINE_STRENGTH "Scanline strength" 0.35 0.0 1.0 0.05
#pragma parameter CX_SCANLINE_BOOST "Brightness boost" 1.10 1.0 1.5 0.01

layout(push_constant) uniform Push
{
    vec4 SourceSize;
    vec4 OutputSize;
    float CX_SCANLINE_STRENGTH;
    float CX_SCANLINE_BOOST;
} params;

layout(std140, set = 0, binding = 0) uniform UBO
{
    mat4 MVP;
} global;

#pragma stage vertex
layout(location = 0) in vec4 Position;
layout(location = 1) in vec2 TexCoord;
layout(location = 0) out vec2 vTexCoord;

void main()
{
    gl_Position = global.MVP * Position;
    vTexCoord = TexCoord;
}

#pragma stage fragment
layout(location = 0) in vec2 vTexCoord;
layout(location = 0) out vec4 FragColor;
layout(set = 0, binding = 2) uniform sampler2D Source;

void main()
{
    vec3 colour = texture(Source, vTexCoord).rgb;
    // 0 at the top edge of the source line, 1 at its bottom edge.
    float across = fract(vTexCoord.y * params.SourceSize.y);
    float beam = sin(across * 3.14159265);
    // Fewer than two output rows per source line leave no room for a gap.
    float room = clamp(params.OutputSize.y * params.SourceSize.w - 1.0, 0.0, 1.0);
    float shade = 1.0 - params.CX_SCANLINE_STRENGTH * room * (1.0 - beam * beam);
    FragColor = vec4(min(colour * shade * params.CX_SCANLINE_BOOST, vec3(1.0)), 1.0);
}
