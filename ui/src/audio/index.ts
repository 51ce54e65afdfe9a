export { AudioPracticePanel, type AudioPracticePanelProps } from "./AudioPracticePanel";
