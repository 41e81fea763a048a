/*
 * Runs a drawing callback in GL feedback mode, then walks the floats GL wrote, token by token,
 * turning them into primitives.
 */
#include "gl_feedback.h"

#include <GL/gl.h>

#include <stdexcept>

#include "gl_test_context.h"

namespace testsupport {

std::vector<FeedbackPrimitive> captureFeedback(int width, int height, const std::function<void()>& draw) {
  testsupport::GlTestContext::drawInPixels(width, height);

  // Room for 4194304 floats; a triangle takes 23 (token, vertex count, three vertices of seven).
  std::vector<GLfloat> buffer(1 << 22);
  // GL refuses to enter feedback mode until a buffer is set.
  glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
  glRenderMode(GL_FEEDBACK);
  draw();
  // Leaving feedback mode returns the number of floats written, or a negative number if they did
  // not fit.
  GLint used = glRenderMode(GL_RENDER);
  if (used < 0) throw std::runtime_error("feedback buffer overflow");

  std::vector<FeedbackPrimitive> primitives;
  // Moves i past the vertex, so successive calls read successive vertices.
  auto vertexAt = [&](GLint& i) {
    FeedbackVertex v{buffer[i], buffer[i + 1], buffer[i + 2], buffer[i + 3], buffer[i + 4], buffer[i + 5],
                     buffer[i + 6]};
    i += 7;
    return v;
  };
  for (GLint i = 0; i < used;) {
    const GLint token = static_cast<GLint>(buffer[i++]);
    FeedbackPrimitive primitive{};
    switch (token) {
      case GL_POINT_TOKEN:
        primitive.kind = FeedbackPrimitive::POINT;
        primitive.vertices.push_back(vertexAt(i));
        break;
      case GL_LINE_TOKEN:
      case GL_LINE_RESET_TOKEN:
        primitive.kind = FeedbackPrimitive::LINE;
        primitive.vertices.push_back(vertexAt(i));
        primitive.vertices.push_back(vertexAt(i));
        break;
      case GL_POLYGON_TOKEN: {
        primitive.kind = FeedbackPrimitive::POLYGON;
        // Clipping can change the vertex count, so it is read from the stream.
        const GLint n = static_cast<GLint>(buffer[i++]);
        for (GLint k = 0; k < n; ++k) primitive.vertices.push_back(vertexAt(i));
        break;
      }
      case GL_PASS_THROUGH_TOKEN:
        // A pass-through marker carries one value and draws nothing; continue keeps it out of the
        // result.
        ++i;
        continue;
      default:
        // Bitmap and pixel tokens carry one vertex; nothing drawn here makes them.
        primitive.kind = FeedbackPrimitive::POINT;
        primitive.vertices.push_back(vertexAt(i));
        break;
    }
    primitives.push_back(primitive);
  }
  return primitives;
}

}  // namespace testsupport
