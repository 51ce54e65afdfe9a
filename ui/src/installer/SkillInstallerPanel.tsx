// The skill installer's panel; the home screen's installer region hosts it.
export function SkillInstallerPanel() {
  return null;
}
