// Product values from the build settings shared with the backend (src/config/settings.json).
import {
  app_scheme,
  default_port,
  links,
  product_name,
  skill_repository,
  updater,
  version,
} from "../../../src/config/settings.json";

export const PRODUCT_NAME: string = product_name;
export const APP_VERSION: string = version;
export const APP_SCHEME: string = app_scheme;
export const DEFAULT_PORT: number = default_port;
export const LATEST_JSON_URL: string = updater.endpoint;
export const SKILL_REPOSITORY = {
  webHost: skill_repository.web_host,
  rawHost: skill_repository.raw_host,
  owner: skill_repository.owner,
  name: skill_repository.name,
  branch: skill_repository.branch,
} as const;

// The skill's public repository, as its web page.
export const SKILL_REPO_URL = `https://${SKILL_REPOSITORY.webHost}/${SKILL_REPOSITORY.owner}/${SKILL_REPOSITORY.name}`;

// The repository as "owner/name", the form the agent's plugin commands take.
export const SKILL_REPO_REF = `${SKILL_REPOSITORY.owner}/${SKILL_REPOSITORY.name}`;

// The skill's one-line installer, as a raw file of the published branch.
export const SKILL_INSTALL_SCRIPT_URL =
  `https://${SKILL_REPOSITORY.rawHost}/${SKILL_REPO_REF}/${SKILL_REPOSITORY.branch}/remote-install.sh`;

// The product's web site: its home page, its documentation page and the name shown for it.
export const WEBSITE_URL: string = links.website.replace(/\/+$/, "");
export const DOCS_URL = `${WEBSITE_URL}/docs/`;
export const WEBSITE_DOMAIN: string = new URL(WEBSITE_URL).host;
export const SUPPORT_EMAIL: string = links.support_email;
