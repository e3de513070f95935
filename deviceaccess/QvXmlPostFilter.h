// The setup POST filter: what a setup document becomes before it is posted to a device.
//
// Both POST paths of the XML engine run it on the caller's thread: `qvxml_send_setup_xml` on
// the caller's text, `qvxml_send_setup` on the setup writer's output. It reads the document
// twice with libxml2's SAX parser and writes a new one: the elements a device must not be sent
// (the drop list: "Agent", the readings, the network address, the clock, the users...) are left
// out with everything inside them; every "Idx" element moves to directly after the start tag of
// its parent; every other element is written back without attributes, comments or processing
// instructions; runs of line breaks collapse to one; the filter's own declaration goes first.
#pragma once

namespace ventrel {

// Rewrites the NUL-terminated setup document in `buffer` (`size` bytes) in place. Returns 0, or
// -1 with module `id`'s last error set and the buffer unchanged:
//   45  the text is not a well-formed document, or its root is an element the filter drops;
//   85  the document's last "Idx" elements are empty (an entry would get an "Idx" without text);
//   81  the result does not fit: a body above 20,000 bytes, a result longer than the buffer,
//       more than 999 "Idx" texts, an "Idx" text above 99 bytes or an element path above
//       9,999 bytes;
//    5  memory ran out;
//   18  (module 0) an id outside 0-99.
int qvxml_post_filter(int id, char* buffer, int size);

}  // namespace ventrel
