// The screens that are not part of the first one, each a module of its own. The presenter view
// (with the notes editor and the audio panel) is most of the interface's code; leaving it out of
// the entry module lets the home screen appear without parsing it first.
export const loadPresenterView = () => import("../present/PresentView");
