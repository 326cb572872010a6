/*
 * Keeps a single list of OpenGL calls and expands it wherever one piece of code per call is
 * needed: here into pointer members, and in load into lookups. Since both come from the same list,
 * a member cannot be declared and then left out of the loading. The order of use is to make a
 * context current, call load, check that the returned text is empty, and only then call through
 * gl. Before that the pointers are null, and calling one is undefined behaviour.
 */
#pragma once

#include <GL/glcorearb.h>

#include <string>

// The OpenGL 3.3 core entry points the device uses, loaded from the current context. One context
// exists per process, so one table serves every GL object.
namespace Platform {

// X is the name of a macro taking a pointer type and a call's name without its gl prefix, which
// load puts back: Flush is looked up as glFlush. A new call needs just one row here, with a
// backslash on each row but the last. The type must match the name, because load casts the address
// and the compiler cannot notice a wrong pairing. Rows are looked up from top to bottom, so their
// order decides which missing call is reported. Every row is required, including ClipControl,
// which entered core OpenGL in 4.5.
#define PLATFORM_GL_FUNCTIONS(X)                                                  \
    X(PFNGLGETSTRINGPROC, GetString)                                              \
    X(PFNGLGETSTRINGIPROC, GetStringi)                                            \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                          \
    X(PFNGLGETFLOATVPROC, GetFloatv)                                              \
    X(PFNGLGETERRORPROC, GetError)                                                \
    X(PFNGLFLUSHPROC, Flush)                                                      \
    X(PFNGLVIEWPORTPROC, Viewport)                                                \
    X(PFNGLDEPTHRANGEPROC, DepthRange)                                            \
    X(PFNGLSCISSORPROC, Scissor)                                                  \
    X(PFNGLENABLEPROC, Enable)                                                    \
    X(PFNGLDISABLEPROC, Disable)                                                  \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                            \
    X(PFNGLCLEARDEPTHPROC, ClearDepth)                                            \
    X(PFNGLCLEARSTENCILPROC, ClearStencil)                                        \
    X(PFNGLCLEARPROC, Clear)                                                      \
    X(PFNGLCOLORMASKPROC, ColorMask)                                              \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                              \
    X(PFNGLSTENCILMASKPROC, StencilMask)                                          \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                              \
    X(PFNGLCULLFACEPROC, CullFace)                                                \
    X(PFNGLFRONTFACEPROC, FrontFace)                                              \
    X(PFNGLPOLYGONMODEPROC, PolygonMode)                                          \
    X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                                      \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                              \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, BlendEquationSeparate)                      \
    X(PFNGLBLENDCOLORPROC, BlendColor)                                            \
    X(PFNGLSTENCILFUNCSEPARATEPROC, StencilFuncSeparate)                          \
    X(PFNGLSTENCILOPSEPARATEPROC, StencilOpSeparate)                              \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                          \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                            \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                  \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                            \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                  \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                        \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                  \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                    \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                                  \
    X(PFNGLDRAWBUFFERSPROC, DrawBuffers)                                          \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                                            \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                          \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                          \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                          \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                    \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                          \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                      \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                            \
    X(PFNGLTEXIMAGE3DPROC, TexImage3D)                                            \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                      \
    X(PFNGLTEXSUBIMAGE3DPROC, TexSubImage3D)                                      \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, CompressedTexImage2D)                        \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC, CompressedTexSubImage2D)                  \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                      \
    X(PFNGLTEXPARAMETERIVPROC, TexParameteriv)                                    \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                            \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                      \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                            \
    X(PFNGLBUFFERDATAPROC, BufferData)                                            \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                      \
    X(PFNGLMAPBUFFERRANGEPROC, MapBufferRange)                                    \
    X(PFNGLUNMAPBUFFERPROC, UnmapBuffer)                                          \
    X(PFNGLFENCESYNCPROC, FenceSync)                                              \
    X(PFNGLCLIENTWAITSYNCPROC, ClientWaitSync)                                    \
    X(PFNGLDELETESYNCPROC, DeleteSync)                                            \
    X(PFNGLBINDBUFFERBASEPROC, BindBufferBase)                                    \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                  \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                            \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                  \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                  \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)                \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                          \
    X(PFNGLCREATESHADERPROC, CreateShader)                                        \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                        \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                      \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                          \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                        \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                      \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                        \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                          \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                        \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                              \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                      \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                            \
    X(PFNGLGETUNIFORMBLOCKINDEXPROC, GetUniformBlockIndex)                        \
    X(PFNGLUNIFORMBLOCKBINDINGPROC, UniformBlockBinding)                          \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                            \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                              \
    X(PFNGLUNIFORM2FPROC, Uniform2f)                                              \
    X(PFNGLGENSAMPLERSPROC, GenSamplers)                                          \
    X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                                    \
    X(PFNGLBINDSAMPLERPROC, BindSampler)                                          \
    X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)                              \
    X(PFNGLSAMPLERPARAMETERFVPROC, SamplerParameterfv)                            \
    X(PFNGLSAMPLERPARAMETERFPROC, SamplerParameterf)                              \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                            \
    X(PFNGLDRAWELEMENTSBASEVERTEXPROC, DrawElementsBaseVertex)                    \
    X(PFNGLPROVOKINGVERTEXPROC, ProvokingVertex)                                  \
    X(PFNGLCLIPCONTROLPROC, ClipControl)

// A plain table that owns no GL object and has nothing to release. load fills it row by row and
// returns at the first failure, so a non-empty result means a partly filled table: if FenceSync is
// missing on a first load, the rows above it are set, while FenceSync and the rows below it are
// null. Calling load again starts from the top and overwrites the members. On some platforms the
// addresses depend on the context, so load belongs after the context is made current.
struct GLFunctions {
// Turns one row into one member, so X(PFNGLFLUSHPROC, Flush) becomes PFNGLFLUSHPROC Flush =
// nullptr; in the struct. The semicolon is part of the macro because the rows follow each other
// with no separator. The helper is undefined again right after its use, while the list macro stays
// defined because load expands it in another source file.
#define PLATFORM_GL_MEMBER(type, name) type name = nullptr;
    // Members take the plain call names, so gl.Clear(mask) reads almost like glClear(mask) but
    // goes through the loaded pointer. The PFNGL types carry the parameters and the calling
    // convention, so arguments are checked as in a direct call.
    PLATFORM_GL_FUNCTIONS(PLATFORM_GL_MEMBER)
#undef PLATFORM_GL_MEMBER

    // Loads every entry point of the current context; returns the name of the first one missing,
    // or an empty text.
    std::string load();
};

// Defined once in GLFunctions.cpp and shared by each source that includes this header. Its members
// start from constant nulls, so no other global's constructor can see it half built, though it is
// of no use until load has succeeded. Destructors that call through it, such as that of
// GLFramebufferCache, must run while the context is still current. Nothing here locks, so load has
// to finish before another thread reads the table.
extern GLFunctions gl;

}  // namespace Platform
